#pragma once
// The drawing port: a small object over a device context that keeps a fore colour (which also
// colours the pen), a back colour, a pen and a font the way a drawing-port model does, and puts
// the device context back as it found it when the port goes (text alignment included).
//
// Rects are top, left, bottom, right; as for the device context, their right column and bottom
// row are outside what fills and frames touch. Colours are ArgbPixels whose alpha is ignored.
// Every system failure is answered only by fetching the system's error; the port stays usable.
// Operations on a port without a device context do nothing. Ports live on the drawing code's
// stack, on the host's calling thread.
#include <cstdint>

#include "gdi.h"
#include "image/pixel.h"

class TQXWorld;
class DibBuffer;

// RGB(red, green, blue) of the pixel; alpha is ignored.
COLORREF PixelToColorRef(const ArgbPixel& pixel);
// The Windows rectangle of a Rect (same edges).
RECT RectToRECT(const Rect& rect);

// A region made from a Rect; deleted with the object.
class RectRegion : public CRgn {
public:
    explicit RectRegion(const Rect& rect);
};

class DrawPort {
public:
    // Over dc; with null, over a new memory device context of the port's own.
    explicit DrawPort(CDC* dc);
    ~DrawPort();
    DrawPort(const DrawPort&) = delete;
    DrawPort& operator=(const DrawPort&) = delete;

    // Remembers the device context's colours, pen, font, text alignment and pen position, then
    // sets the alignment to baseline with update of the current position.
    void SaveState();
    // Puts back what SaveState remembered and deselects any offscreen bitmap.
    void RestoreState();
    void RestorePen();

    // Text colour; the pen takes the colour too (rebuilt when it differs).
    void SetForeColor(const COLORREF* color);
    void SetForeColor(const ArgbPixel* color);
    void SetBackColor(const COLORREF* color);
    void SetBackColor(const ArgbPixel* color);
    void RebuildPen();
    void Flush();

    // Fills the Rect with the device context's background colour at the time of the call.
    void EraseRect(const Rect* rect);
    // Copies bitmap resource resourceId's top-left part into the Rect at its top-left corner,
    // without scaling; the copy is clipped to the Rect and to the bitmap. A missing resource
    // draws nothing.
    void DrawBitmapResource(uint16_t resourceId, const Rect* rect);
    void PaintRect(const Rect* rect, const ArgbPixel* color);
    // Outlines with the current pen; the inside is left alone.
    void FrameRect(const Rect* rect);
    void FrameRoundRect(const Rect* rect, int16_t ovalWidth, int16_t ovalHeight);
    void FrameOval(const Rect* rect);
    void PaintRegion(CRgn* region, const ArgbPixel* color);
    // The part of outer outside inner, in Grey165Pixel.
    void PaintRectDifference(const Rect* outer, const Rect* inner);
    void MoveTo(int16_t x, int16_t y);
    // A line to (x, y) with both end pixels set; the pen position ends at (x, y).
    void LineTo(int16_t x, int16_t y);
    void DrawBevelBox(const Rect* rect);
    void DrawBevelLines(Rect rect, const ArgbPixel* lowerRight, const ArgbPixel* upperLeft);
    // Length-prefixed text (first byte = length) at the pen position, transparent background;
    // the pen position advances by its width.
    void DrawString(const uint8_t* text);
    // Width of length-prefixed text in pixels; 0 without a device context.
    int16_t StringWidth(const uint8_t* text);
    // Makes and selects the port's font: size in points scaled by the module's font scale,
    // style bit 0 bold, bit 1 italic. Answers 0, or the system's error when the font cannot be
    // made (the previous font then stays selected).
    int32_t SetFont(const char* name, int16_t size, uint8_t style);
    int32_t SetFont(const uint8_t* name, int16_t size, uint8_t style);  // length-prefixed name
    void DrawWorld(const TQXWorld* world, const Rect* destination);
    void SelectOffscreen(CBitmap* bitmap);
    void DeselectOffscreen();

    // The module-wide font scale, calibrated on the screen's device context when still 0.
    static float FontScale();
    // The face of a "FONTNAME" resource named name with " Bold" / " Italic" added for the style,
    // or null when the module holds no such resource (it holds none).
    static const char* LookupFontFace(const char* name, uint8_t style);
    // Test hook: forget the calibrated font scale.
    static void ResetFontScale();

    CDC* GetCDC() const { return dc; }

protected:
    CDC* dc = nullptr;
    COLORREF savedTextColor = 0;
    COLORREF savedBackColor = 0;
    LOGPEN penLog;
    CPen pen;
    HGDIOBJ savedPen = nullptr;
    CFont font;
    HGDIOBJ savedFont = nullptr;
    CDC ownDC;
    HGDIOBJ prevObject = nullptr;
    UINT savedTextAlign = 0;
    CPoint savedPosition;

private:
    void CalibrateFontScale();
    void FrameWithNullBrush(int shape, const Rect* rect, int16_t ovalWidth, int16_t ovalHeight);
};

// Sets the port's fore colour for a scope; on leaving, the colour in force before it returns.
class ForeColorSaver {
public:
    ForeColorSaver(DrawPort& port, const ArgbPixel* color);
    ~ForeColorSaver();
    ForeColorSaver(const ForeColorSaver&) = delete;
    ForeColorSaver& operator=(const ForeColorSaver&) = delete;

private:
    DrawPort& port_;
    COLORREF previous_;
};

// A port over its own memory device context drawing into a bitmap of the Rect's size.
class OffscreenPort : public DrawPort {
public:
    explicit OffscreenPort(const Rect* rect);
    ~OffscreenPort();

    CBitmap bitmap;
    Rect rect;
};

// The device blit of DrawPort::DrawWorld: draws nothing and answers 0.
int32_t BlitDibToDevice(DibBuffer* dib, CDC* dc, const Rect* destination);

// Draws a banner picture into the host's control frame on dc: the whole frame is erased in the
// device context's background colour, then bitmap resource bitmapId is copied without scaling to
// the frame's top-left corner, at most pictureWidth wide and never outside the frame or the
// bitmap. The device context is left as it was. False (nothing drawn) when dc is null.
bool DrawBanner(CDC* dc, const Rect& frame, uint16_t bitmapId, int16_t pictureWidth);
