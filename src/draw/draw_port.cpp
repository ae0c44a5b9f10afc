/*
 * Wraps a device context so that drawing can change its colours, pen, font and alignment and hand
 * it back as it was. The constructor saves that state and the destructor restores it before
 * deleting the port's own objects, because GDI objects must not be deleted while selected. Drawing
 * calls work from what is currently selected, so colour and font are set first. Fonts go through
 * one scale shared by all ports, measured at first need. OffscreenPort adds a bitmap to draw into,
 * and DrawBanner shows the whole cycle in one call.
 */
#include "draw/draw_port.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "image/dib_buffer.h"
#include "image/tqx_world.h"

namespace {

// Shared by the whole module: 0 until the first calibration.
float fontScale = 0.0f;

// The calibration measures this text ("Param X", length-prefixed) in the 10-point face.
constexpr uint8_t kCalibrationText[] = {7, 'P', 'a', 'r', 'a', 'm', ' ', 'X'};
constexpr const char* kCalibrationFace = "Geneva";
constexpr int16_t kCalibrationSize = 10;
// The text must come out narrower than this; CalibrateFontScale aims for 47 to land just below it.
constexpr int16_t kCalibrationWidth = 48;
// Each step shrinks the width by at least one pixel, so this many always suffice.
constexpr int kMaxCalibrationSteps = 64;

enum FrameShape { kRectangle, kRoundRect, kOval };

int16_t ToInt16(int v) { return static_cast<int16_t>(v); }

}  // namespace

// Red goes into the low byte: red 255, green 128, blue 0 gives 0x000080FF.
COLORREF PixelToColorRef(const ArgbPixel& pixel) { return RGB(pixel.red, pixel.green, pixel.blue); }

// The fields are copied by name because the two types order their edges differently: Rect starts
// with top, RECT with left.
RECT RectToRECT(const Rect& rect)
{
    RECT r;
    r.left = rect.left;
    r.top = rect.top;
    r.right = rect.right;
    r.bottom = rect.bottom;
    return r;
}

RectRegion::RectRegion(const Rect& rect)
{
    DeleteObject();
    const RECT r = RectToRECT(rect);
    if (!CreateRectRgnIndirect(&r))
        GetLastError();
}

// ---- Construction and state ----

DrawPort::DrawPort(CDC* deviceContext) : dc(deviceContext)
{
    if (!dc) {
        // If no memory context can be made, dc stays null and the operations return early.
        if (ownDC.CreateCompatibleDC(nullptr))
            dc = &ownDC;
        else
            GetLastError();
    }
    SaveState();
}

DrawPort::~DrawPort()
{
    // Must come first: it selects the saved pen and font again, which frees the port's own pen and
    // font for deletion.
    RestoreState();
    ownDC.DeleteDC();
    font.DeleteObject();
    pen.DeleteObject();
}

void DrawPort::SaveState()
{
    if (!dc)
        return;
    savedTextColor = dc->GetTextColor();
    savedBackColor = dc->GetBkColor();
    savedPen = ::GetCurrentObject(*dc, OBJ_PEN);
    savedFont = ::GetCurrentObject(*dc, OBJ_FONT);
    // penLog starts as a copy of the current pen, so a later colour change keeps that pen's style
    // and width.
    if (::GetObjectA(savedPen, static_cast<int>(sizeof(LOGPEN)), &penLog) == 0)
        GetLastError();
    // Also kept, so the host's context gets them back: alignment and pen position.
    savedTextAlign = dc->GetTextAlign();
    savedPosition = dc->GetCurrentPosition();
    // With TA_UPDATECP text output starts at the current position and moves it on. DrawString
    // relies on this, and MoveTo therefore sets where text begins.
    dc->SetTextAlign(TA_BASELINE | TA_UPDATECP);
}

void DrawPort::RestoreState()
{
    if (!dc)
        return;
    dc->SetTextColor(savedTextColor);
    RestorePen();
    dc->SetBkColor(savedBackColor);
    if (savedFont)
        ::SelectObject(*dc, savedFont);
    DeselectOffscreen();
    dc->SetTextAlign(savedTextAlign);
    dc->MoveTo(savedPosition.x, savedPosition.y);
}

void DrawPort::RestorePen()
{
    if (!dc || !savedPen)
        return;
    ::SelectObject(*dc, savedPen);
    // penLog has to follow the pen just selected. If it kept, say, red from the port's own pen,
    // the next SetForeColor with red would see no difference and lines would be drawn in the saved
    // pen's colour.
    if (::GetObjectA(savedPen, static_cast<int>(sizeof(LOGPEN)), &penLog) == 0)
        GetLastError();
}

void DrawPort::SetForeColor(const COLORREF* color)
{
    if (!dc || !color)
        return;
    dc->SetTextColor(*color);
    // The comparison is with penLog, not with the text colour, so setting the same colour
    // repeatedly does not make new pens.
    if (savedPen && *color != penLog.lopnColor) {
        penLog.lopnColor = *color;
        RebuildPen();
    }
}

void DrawPort::SetForeColor(const ArgbPixel* color)
{
    if (!color)
        return;
    const COLORREF c = PixelToColorRef(*color);
    SetForeColor(&c);
}

void DrawPort::SetBackColor(const COLORREF* color)
{
    if (!dc || !color)
        return;
    dc->SetBkColor(*color);
}

void DrawPort::SetBackColor(const ArgbPixel* color)
{
    if (!color)
        return;
    const COLORREF c = PixelToColorRef(*color);
    SetBackColor(&c);
}

void DrawPort::RebuildPen()
{
    // The saved pen is what takes the place of the port's pen while that one is deleted; without
    // it there is nothing to swap in, so the pen is left alone.
    if (!dc || !savedPen)
        return;
    if (pen.GetSafeHandle()) {
        ::SelectObject(*dc, savedPen);
        pen.DeleteObject();
    }
    if (!pen.CreatePenIndirect(&penLog)) {
        GetLastError();
        return;
    }
    dc->SelectObject(&pen);
}

void DrawPort::Flush() {}

ForeColorSaver::ForeColorSaver(DrawPort& port, const ArgbPixel* color) : port_(port)
{
    // The colour in force now, not the one the port started with, comes back.
    CDC* dc = port_.GetCDC();
    // Without a device context the 0 is never applied, since SetForeColor then returns at once.
    previous_ = dc ? dc->GetTextColor() : 0;
    port_.SetForeColor(color);
}

// Going through SetForeColor brings the pen back to the text colour too. Nested savers unwind in
// reverse order, each restoring what it found.
ForeColorSaver::~ForeColorSaver() { port_.SetForeColor(&previous_); }

// ---- Drawing ----

void DrawPort::EraseRect(const Rect* rect)
{
    if (!dc || !rect)
        return;
    CBrush brush;
    if (!brush.CreateSolidBrush(dc->GetBkColor())) {
        GetLastError();
        return;
    }
    const RECT r = RectToRECT(*rect);
    dc->FillRect(&r, &brush);
}

void DrawPort::DrawBitmapResource(uint16_t resourceId, const Rect* rect)
{
    if (!dc || !rect)
        return;
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(resourceId)) {
        GetLastError();
        return;
    }
    CDC memory;
    if (!memory.CreateCompatibleDC(dc)) {
        GetLastError();
        return;  // the bitmap goes with its wrapper
    }
    // Never more than the bitmap holds, nor outside the Rect.
    BITMAP info;
    int width = rect->Width();
    int height = rect->Height();
    // For a 100 x 40 Rect and an 80 x 60 bitmap, 80 x 40 pixels are copied. If the bitmap's size
    // cannot be read, the Rect's size is used.
    if (bitmap.GetBitmap(&info) != 0) {
        width = std::min<int>(width, info.bmWidth);
        height = std::min<int>(height, info.bmHeight);
    }
    CBitmap* previous = memory.SelectObject(&bitmap);
    if (!previous) {
        GetLastError();  // copying now would copy the context's own 1 x 1 bitmap
    } else {
        // An empty or inverted Rect gives a size of 0 or less, and the copy is skipped without
        // counting as an error.
        if (width > 0 && height > 0 && !dc->BitBlt(rect->left, rect->top, width, height, &memory, 0, 0, SRCCOPY))
            GetLastError();
        // The bitmap has to leave the memory context before it can be deleted below.
        memory.SelectObject(previous);
    }
    memory.DeleteDC();
    bitmap.DeleteObject();
}

// Takes its colour from the argument and leaves the device context's background colour alone,
// unlike EraseRect, which reads it.
void DrawPort::PaintRect(const Rect* rect, const ArgbPixel* color)
{
    if (!dc || !rect || !color)
        return;
    CBrush brush;
    if (!brush.CreateSolidBrush(PixelToColorRef(*color))) {
        GetLastError();
        return;
    }
    const RECT r = RectToRECT(*rect);
    dc->FillRect(&r, &brush);
}

// Common body of the three Frame methods. The null brush is what keeps the inside untouched; the
// outline uses the current pen, and so the fore colour. The oval sizes matter for kRoundRect
// alone.
void DrawPort::FrameWithNullBrush(int shape, const Rect* rect, int16_t ovalWidth, int16_t ovalHeight)
{
    if (!dc || !rect)
        return;
    HGDIOBJ previous = ::SelectObject(*dc, ::GetStockObject(NULL_BRUSH));
    const RECT r = RectToRECT(*rect);
    BOOL ok = FALSE;
    switch (shape) {
    case kRectangle:
        ok = dc->Rectangle(&r);
        break;
    case kRoundRect:
        ok = dc->RoundRect(&r, CPoint(ovalWidth, ovalHeight));
        break;
    default:
        ok = dc->Ellipse(&r);
        break;
    }
    if (!ok)
        GetLastError();
    // SaveState does not remember the brush, so it must be put back here. The stock brush itself
    // needs no deletion.
    if (previous)
        ::SelectObject(*dc, previous);
}

void DrawPort::FrameRect(const Rect* rect) { FrameWithNullBrush(kRectangle, rect, 0, 0); }

void DrawPort::FrameRoundRect(const Rect* rect, int16_t ovalWidth, int16_t ovalHeight)
{
    FrameWithNullBrush(kRoundRect, rect, ovalWidth, ovalHeight);
}

void DrawPort::FrameOval(const Rect* rect) { FrameWithNullBrush(kOval, rect, 0, 0); }

void DrawPort::PaintRegion(CRgn* region, const ArgbPixel* color)
{
    if (!dc || !region || !color)
        return;
    CBrush brush;
    if (!brush.CreateSolidBrush(PixelToColorRef(*color))) {
        GetLastError();
        return;
    }
    if (!dc->FillRgn(region, &brush))
        GetLastError();
}

void DrawPort::PaintRectDifference(const Rect* outer, const Rect* inner)
{
    if (!dc || !outer || !inner)
        return;
    RectRegion outside(*outer);
    RectRegion hole(*inner);
    // The result replaces the outer region. An outer Rect of 0..10 both ways and an inner one of
    // 2..8 leave a border two pixels wide.
    if (outside.CombineRgn(&outside, &hole, RGN_DIFF) == ERROR) {
        GetLastError();
        return;
    }
    PaintRegion(&outside, &Grey165Pixel);
}

void DrawPort::MoveTo(int16_t x, int16_t y)
{
    if (!dc)
        return;
    dc->MoveTo(x, y);
}

void DrawPort::LineTo(int16_t x, int16_t y)
{
    if (!dc)
        return;
    // The device leaves out a line's last pixel: drawing back and forth sets both ends.
    const CPoint from = dc->MoveTo(x, y);
    // From (10, 5) to (20, 5) the first line sets columns 20 down to 11 and the second 10 up to
    // 19, so together they cover 10 to 20. The second also leaves the pen position at the new
    // point.
    dc->LineTo(from.x, from.y);
    dc->LineTo(x, y);
}

// Two overlapping outlines one pixel apart. For a Rect of 0..10 both ways, white runs along 1 and
// 9, then grey along 0 and 8. Grey is drawn last and wins where they cross, so the order of the
// two blocks matters.
void DrawPort::DrawBevelBox(const Rect* rect)
{
    if (!dc || !rect)
        return;
    {
        ForeColorSaver white(*this, &WhitePixel);
        const Rect inner{ToInt16(rect->top + 1), ToInt16(rect->left + 1), rect->bottom, rect->right};
        FrameRect(&inner);
    }
    {
        ForeColorSaver grey(*this, &Grey66Pixel);
        const Rect outer{rect->top, rect->left, ToInt16(rect->bottom - 1), ToInt16(rect->right - 1)};
        FrameRect(&outer);
    }
}

// The upper-left colour takes the top row and left column in full, including the top-right and
// bottom-left corners. The other colour starts one pixel in and stops one pixel short, so it does
// not overwrite those corners. A null colour leaves the fore colour in force for its lines.
void DrawPort::DrawBevelLines(Rect rect, const ArgbPixel* lowerRight, const ArgbPixel* upperLeft)
{
    if (!dc)
        return;
    {
        ForeColorSaver upper(*this, upperLeft);
        MoveTo(ToInt16(rect.right - 1), rect.top);
        LineTo(rect.left, rect.top);
        LineTo(rect.left, ToInt16(rect.bottom - 1));
    }
    {
        ForeColorSaver lower(*this, lowerRight);
        MoveTo(ToInt16(rect.left + 1), ToInt16(rect.bottom - 1));
        LineTo(ToInt16(rect.right - 1), ToInt16(rect.bottom - 1));
        LineTo(ToInt16(rect.right - 1), ToInt16(rect.top + 1));
    }
}

void DrawPort::DrawString(const uint8_t* text)
{
    if (!dc || !text)
        return;
    const int previousMode = dc->SetBkMode(TRANSPARENT);
    // The 0, 0 is ignored because SaveState chose TA_UPDATECP. The length comes from the first
    // byte, so no terminating zero is needed.
    if (!dc->TextOut(0, 0, reinterpret_cast<const char*>(text + 1), text[0]))
        GetLastError();
    if (previousMode != 0)
        dc->SetBkMode(previousMode);
}

// Measures in the font now selected, so SetFont has to come first. A failure answers 0, which also
// ends the calibration loop before it could divide by it.
int16_t DrawPort::StringWidth(const uint8_t* text)
{
    if (!dc || !text)
        return 0;
    SIZE size;
    if (!::GetTextExtentPointA(*dc, reinterpret_cast<const char*>(text + 1), text[0], &size)) {
        GetLastError();
        return 0;
    }
    return static_cast<int16_t>(size.cx);
}

// ---- Fonts ----

void DrawPort::CalibrateFontScale()
{
    // The scale makes "Param X" in the 10-point face narrower than 48 pixels. A step that cannot
    // make its font, or that no longer narrows the text, ends the search.
    fontScale = 10.0f;
    // The scale is already nonzero at this point, so SetFont does not start another calibration;
    // with 0 still in place the two would call each other without end.
    if (SetFont(kCalibrationFace, kCalibrationSize, 0) != 0)
        return;
    int16_t width = StringWidth(kCalibrationText);
    for (int step = 0; step < kMaxCalibrationSteps && width >= kCalibrationWidth; ++step) {
        // A width of 94 at scale 10 gives 47 / 94 x 10 = 5. SetFont then asks for 9 x 5 = 45
        // tenths of a point. Rounding in the font can still leave the text too wide, hence the
        // loop.
        fontScale = static_cast<float>(47.0 / width * fontScale);
        if (SetFont(kCalibrationFace, kCalibrationSize, 0) != 0)
            return;
        const int16_t next = StringWidth(kCalibrationText);
        if (next >= width)
            return;
        width = next;
    }
}

int32_t DrawPort::SetFont(const char* name, int16_t size, uint8_t style)
{
    if (!dc)
        return 0;
    // Has to precede the clean-up below: calibration calls SetFont itself and leaves its last font
    // in the port, which must be deselected and deleted before a new one is made.
    if (fontScale == 0.0f)
        CalibrateFontScale();
    if (font.GetSafeHandle()) {
        ::SelectObject(*dc, savedFont);
        font.DeleteObject();
    }
    const char* face = LookupFontFace(name, style);
    if (!face)
        face = "";  // no face of the module's own: let the device choose
    // CreatePointFont takes tenths of a point. Size 12 at scale 10 gives 110, an 11-point font.
    const float tenths = static_cast<float>(size - 1) * fontScale;
    const int pointSize = static_cast<int>(std::trunc(tenths));
    // The port's earlier font is already gone here, so after a failure the device context is left
    // with the saved font.
    if (!font.CreatePointFont(pointSize, face, dc)) {
        const DWORD error = GetLastError();
        // The -1 keeps a failure from looking like success when the system reports no error code;
        // CalibrateFontScale tests for nonzero.
        return error != 0 ? static_cast<int32_t>(error) : -1;
    }
    dc->SelectObject(&font);
    return 0;
}

int32_t DrawPort::SetFont(const uint8_t* name, int16_t size, uint8_t style)
{
    // Copied because the other overload needs a terminated string, which length-prefixed text does
    // not provide. A null name becomes an empty one.
    const std::string text = name ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();
    return SetFont(text.c_str(), size, style);
}

float DrawPort::FontScale()
{
    if (fontScale == 0.0f) {
        HWND desktop = GetDesktopWindow();
        HDC screen = GetDC(desktop);
        if (!screen) {
            GetLastError();
            // The scale is still 0, so a later call tries again.
            return fontScale;
        }
        {
            DrawPort port(CDC::FromHandle(screen));
            port.CalibrateFontScale();
        }
        // The port's scope has closed by now, so its destructor restored the screen's context
        // while the handle was still valid. Releasing it earlier would break that.
        ReleaseDC(desktop, screen);
    }
    return fontScale;
}

const char* DrawPort::LookupFontFace(const char*, uint8_t)
{
    // Face names would come from "FONTNAME" resources, of which the module holds none.
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    // SetFont meets this null for every name and passes an empty face name on.
    return nullptr;
}

// The next SetFont on a port with a device context, or the next FontScale, measures again. Fonts
// already made keep their size.
void DrawPort::ResetFontScale() { fontScale = 0.0f; }

// ---- Worlds and offscreen drawing ----

int32_t BlitDibToDevice(DibBuffer*, CDC*, const Rect*) { return 0; }

void DrawPort::DrawWorld(const TQXWorld* world, const Rect* destination)
{
    if (!dc || !world || !world->pixels)
        return;
    SetForeColor(&BlackPixel);
    SetBackColor(&WhitePixel);
    // A world that owns its storage hands that over directly; another is first written into a
    // temporary 32-bit buffer that lives until the call returns.
    if (world->owns && world->storage) {
        BlitDibToDevice(world->storage, dc, destination);
    } else {
        Rect bounds;
        world->GetBounds(bounds);
        DibBuffer upright(bounds, 32);
        world->WriteDib(&upright);
        BlitDibToDevice(&upright, dc, destination);
    }
    // These are the colours from SaveState, not those in force before the call, so a caller that
    // had set its own colours must set them again.
    SetBackColor(&savedBackColor);
    SetForeColor(&savedTextColor);
}

void DrawPort::SelectOffscreen(CBitmap* bitmap)
{
    // One bitmap at a time: a second is ignored until DeselectOffscreen, since selecting it would
    // lose the object that has to go back.
    if (!dc || prevObject || !bitmap)
        return;
    prevObject = ::SelectObject(*dc, bitmap->GetSafeHandle());
    if (!prevObject)
        GetLastError();
}

void DrawPort::DeselectOffscreen()
{
    if (prevObject && dc)
        ::SelectObject(*dc, prevObject);
    // Clearing it makes a repeated call do nothing. That happens for OffscreenPort, whose
    // destructor calls this before the base class's RestoreState does.
    prevObject = nullptr;
}

OffscreenPort::OffscreenPort(const Rect* area) : DrawPort(nullptr), rect(area ? *area : Rect{})
{
    if (!dc)
        return;
    // A colour bitmap can be selected only into a context of the same depth, so the depth is taken
    // from the context itself.
    const int bits = dc->GetDeviceCaps(BITSPIXEL);
    if (!bitmap.CreateBitmap(rect.Width(), rect.Height(), 1, static_cast<UINT>(bits), nullptr)) {
        GetLastError();
        return;
    }
    SelectOffscreen(&bitmap);
}

OffscreenPort::~OffscreenPort()
{
    // The bitmap is destroyed before the base destructor runs, so it must leave the context here;
    // RestoreState would come too late.
    DeselectOffscreen();
    bitmap.DeleteObject();
}

// ---- The banner ----

bool DrawBanner(CDC* dc, const Rect& frame, uint16_t bitmapId, int16_t pictureWidth)
{
    if (!dc)
        return false;
    DrawPort port(dc);
    Rect area = frame;
    // Erases the full frame first, so the part the picture does not reach shows the background
    // colour.
    port.EraseRect(&area);
    // Exactly as wide as the picture, but never past the host's frame.
    const int right = std::min<int>(frame.left + pictureWidth, frame.right);
    // With left 10 and right 200, a picture width of 80 ends at 90 and one of 300 at 200. The
    // lower limit turns a negative width into an empty area.
    area.right = static_cast<int16_t>(std::max<int>(right, frame.left));
    port.DrawBitmapResource(bitmapId, &area);
    port.Flush();
    return true;
}
