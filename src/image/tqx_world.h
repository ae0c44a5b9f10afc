#pragma once
// The framework's image: a view of rows of 32-bit ArgbPixels with 16-bit geometry.
//
// Conventions shared by every row loop:
// - Image row y (0 = top) starts at pixels + y x s when the rows are stored top-down, and at
//   pixels + (height - 1 - y) x s with step -s when they are stored bottom-up, where s is rowBytes
//   taken as a signed 16-bit value. RowAt() and TQXWorld::GetRowCursor() are the only code that
//   knows about the storage order; use them.
// - Row bytes travel as int16_t in RowCursor, so a world's rowBytes stays below 32768 and its width
//   at or below 8191 pixels; larger images are refused when they are wrapped (FitsWorldLimits).
// - Pixels are moved and filled as whole 32-bit words.
// - A world whose pixel pointer is null is empty; every operation on it does nothing.
#include <cstdint>

#include "image/pixel.h"

class DibBuffer;
class HostServices;
class SurfaceLight;
struct MapPoint;

// The largest width and row step that 16-bit row addressing can carry.
inline constexpr int32_t kMaxWorldWidth = 8191;
inline constexpr int32_t kMaxWorldRowBytes = 32767;

// A point of TQXWorld::DrawLine: y, then x (the order of a Rect's top and left).
struct WorldPoint
{
    int16_t y = 0;
    int16_t x = 0;
};

// The position of one image row: the first pixel of the row, the signed byte step to the next
// image row down the image (negative for bottom-up storage) and the row's width in pixels.
struct RowCursor
{
    uint8_t* row = nullptr;
    int16_t step = 0;
    int16_t width = 0;

    // row = data + rowIndex x rowStep (rowStep sign-extended), step = rowStep. A bottom-up image is
    // walked from image row 0 with its pixel pointer, the negated row bytes and rowIndex 1 - height.
    RowCursor& Init(uint8_t* data, int16_t rowStep, int16_t rowWidth, int32_t rowIndex)
    {
        row = data == nullptr ? nullptr : data + static_cast<intptr_t>(rowIndex) * rowStep;
        step = rowStep;
        width = rowWidth;
        return *this;
    }
    ArgbPixel* Pixels() const { return reinterpret_cast<ArgbPixel*>(row); }
    void Next() { row += step; }
};

class TQXWorld
{
  public:
    DibBuffer* storage = nullptr;  // owned storage, or in a copy the storage of the world it views
    uint8_t* pixels = nullptr;     // first stored row; null = empty world
    int32_t rowBytes = 0;          // bytes from one stored row to the next (positive)
    uint8_t owns = 0;              // 1 when Free() must delete the storage
    uint8_t bottomUp = 0;          // 1 when stored row 0 is the image's bottom row
    int16_t width = 0;
    int16_t height = 0;

    TQXWorld() = default;
    // A view of other's pixels that owns nothing; it must not outlive what it views.
    TQXWorld(const TQXWorld& other);
    // Owned bottom-up storage of the Rect's size (rowBytes = 4 x width); an empty Rect, or storage
    // whose memory block could not be had, leaves the world without pixels.
    explicit TQXWorld(const Rect& bounds);
    virtual ~TQXWorld();

    // Frees this world, then makes it a view of other's pixels (owns 0). Assigning a world to
    // itself changes nothing.
    TQXWorld& Assign(const TQXWorld& other);
    TQXWorld& operator=(const TQXWorld& other) { return Assign(other); }

    // Views caller-owned pixels: a negative height means rows stored bottom-up; field 0 is the
    // whole frame, 1 or 2 one video field. Returns 1; returns 0 and leaves the world empty when the
    // geometry does not fit 16-bit row addressing (see FitsWorldLimits). Wrapping the pixels the
    // world already shows keeps any storage it owns.
    int Wrap(int16_t wrapWidth, int16_t signedHeight, int32_t wrapRowBytes, uint8_t* wrapPixels, int field);
    // Narrows the view to field 1 or 2 (0 = nothing): every second row, twice the row step.
    void SelectField(int field);

    // Owned storage of the Rect's size. Returns false (world unchanged) for an empty Rect or one
    // wider than 8191 pixels; true otherwise, also when the memory block could not be had (the
    // world then owns empty storage and has no pixels). Raises CMemoryException when the storage
    // object cannot be made; the old storage is freed by then.
    bool Allocate(const Rect& bounds);
    // Takes geometry and pixels from the owned storage (only when owns is 1).
    void AdoptStorage();
    // Deletes owned storage; every field becomes zero.
    void Free();
    // Owned storage of the Rect's size, reusing the present storage when it is large enough; the
    // old picture is not carried over.
    bool Resize(Rect bounds);

    // {0, 0, height, width}, or all zero for an empty world.
    Rect& GetBounds(Rect& out) const;
    // Cursor of image row y (0..height-1).
    RowCursor& GetRowCursor(RowCursor& out, int16_t y) const;

    // Copies the common top-left area into the destination, image row i to image row i whatever
    // either storage order.
    void CopyTo(TQXWorld& destination) const;
    // Fills the Rect, clipped to the world, with the value.
    void FillRect(Rect area, ArgbPixel value);
    // One-pixel line (Bresenham), both end points set, pixels outside the world skipped.
    void DrawLine(WorldPoint from, WorldPoint to, ArgbPixel value);
    // Sets every pixel's alpha; colours unchanged.
    void SetAlpha(uint8_t alpha);
    // 1 red, 2 green, 3 blue, 4 alpha shown as grey; any other channel changes nothing.
    void ShowChannel(int16_t channel);
    // Lays the colour onto the destination, centred, through this world's alpha (and the
    // modulator's alpha at destination coordinates, when given; a modulator smaller than the
    // destination limits the area to its own size).
    void CompositeCentered(TQXWorld& destination, const TQXWorld* modulator, ArgbPixel colour) const;
    // Writes the picture upright into the 32-bit bitmap; 0 for a null destination, else 1. The
    // pixels go in as ArgbPixel words unchanged (alpha, red, green, blue), not in the bitmap
    // format's blue, green, red order: whoever shows such a bitmap must swap the channels.
    int WriteDib(DibBuffer* destination) const;

    // Kit operations defined with the polygon mapper and the bitmap read-in (their own files);
    // quads are 4 MapPoints, source point i going to destination point i.
    void MapQuad(HostServices* services, TQXWorld* source, const MapPoint* sourceQuad,
                 const MapPoint* destinationQuad, uint16_t opacity, int16_t pixelMode, int16_t alphaOnly,
                 uint8_t useFixedColour, ArgbPixel fixedColour, TQXWorld* mask, SurfaceLight* light,
                 int16_t mode);
    void FillPolygon(HostServices* services, const MapPoint* points, int16_t count, ArgbPixel colour,
                     uint16_t opacity, TQXWorld* mask, uint8_t blendColour);
    void CompositeBlurredQuad(HostServices* services, TQXWorld* source, const MapPoint* sourceQuad,
                              const MapPoint* destinationQuad, ArgbPixel colour, uint16_t opacity,
                              float blurRadius, TQXWorld* mask, int16_t mode);
    void CompositeBlurredPolygon(HostServices* services, const MapPoint* points, int16_t count,
                                 ArgbPixel colour, uint16_t opacity, float blurRadius, TQXWorld* mask);
    void ReadDib(HostServices* services, DibBuffer& source);
};

// True when an image of this width, height (either sign: rows bottom-up when negative) and row
// bytes can be addressed with 16-bit row steps after selecting the field: 0 <= width <= 8191,
// |height| <= 32767, 4 x width <= rowBytes, and rowBytes (doubled for a field) at most 32767.
bool FitsWorldLimits(int32_t width, int32_t height, int32_t rowBytes, int field);

// First pixel of image row y (0 = top) of a world with pixels; the one place that knows about
// bottom-up storage.
inline ArgbPixel* RowAt(const TQXWorld& world, int y)
{
    const int32_t s = static_cast<int16_t>(world.rowBytes);
    const int32_t stored = world.bottomUp ? world.height - 1 - y : y;
    return reinterpret_cast<ArgbPixel*>(world.pixels + static_cast<intptr_t>(stored) * s);
}
// Byte step from one image row to the next one down the image.
inline int32_t RowStep(const TQXWorld& world)
{
    const int32_t s = static_cast<int16_t>(world.rowBytes);
    return world.bottomUp ? -s : s;
}
// The pixel `bytes` bytes after `row` (row steps are in bytes).
inline ArgbPixel* OffsetRow(ArgbPixel* row, int32_t bytes)
{
    return reinterpret_cast<ArgbPixel*>(reinterpret_cast<uint8_t*>(row) + bytes);
}
inline const ArgbPixel* OffsetRow(const ArgbPixel* row, int32_t bytes)
{
    return reinterpret_cast<const ArgbPixel*>(reinterpret_cast<const uint8_t*>(row) + bytes);
}

// The shared constant pixels (alpha, red, green, blue).
inline constexpr ArgbPixel ClearPixel{0, 0, 0, 0};
inline constexpr ArgbPixel BlackPixel{255, 0, 0, 0};
inline constexpr ArgbPixel WhitePixel{255, 255, 255, 255};
inline constexpr ArgbPixel RedPixel{255, 255, 0, 0};
inline constexpr ArgbPixel GreenPixel{255, 0, 255, 0};
inline constexpr ArgbPixel BluePixel{255, 0, 0, 255};
inline constexpr ArgbPixel Grey189Pixel{255, 189, 189, 189};
inline constexpr ArgbPixel Grey33Pixel{255, 33, 33, 33};
inline constexpr ArgbPixel Grey66Pixel{255, 66, 66, 66};
inline constexpr ArgbPixel Grey82Pixel{255, 82, 82, 82};
inline constexpr ArgbPixel Grey115Pixel{255, 115, 115, 115};
inline constexpr ArgbPixel Grey165Pixel{255, 165, 165, 165};
inline constexpr ArgbPixel CrimsonPixel{255, 214, 49, 66};
inline constexpr ArgbPixel OrangePixel{255, 255, 98, 0};
inline constexpr ArgbPixel SilverPixel{255, 189, 189, 189};
inline constexpr ArgbPixel Grey222Pixel{255, 222, 222, 222};
inline constexpr ArgbPixel SteelBluePixel{255, 57, 115, 148};
inline constexpr ArgbPixel Grey7Pixel{255, 7, 7, 7};
inline constexpr ArgbPixel SkyBluePixel{255, 132, 222, 255};
inline constexpr ArgbPixel GreyBluePixel{255, 115, 156, 181};
inline constexpr ArgbPixel PaperWhitePixel{255, 255, 255, 255};
inline constexpr ArgbPixel DeepTealPixel{255, 16, 49, 66};
inline constexpr ArgbPixel PaleBluePixel{255, 181, 206, 222};
inline constexpr ArgbPixel PetrolPixel{255, 33, 82, 107};
inline constexpr ArgbPixel MidBluePixel{255, 82, 132, 165};
inline constexpr ArgbPixel DenimPixel{255, 41, 99, 132};
inline constexpr ArgbPixel InkPixel{255, 16, 33, 41};

// Row routines. A count of 0 or less does nothing. Note the argument order: the first three take
// the written row first, the copies take the source first.

// pixel = *value.
void FillRow(ArgbPixel* row, const ArgbPixel* value, int count);
// destination = (source alpha, 0, 0, 0).
void CopyAlphaToBlackRow(ArgbPixel* destination, const ArgbPixel* source, int count);
// alpha = (min(weight, 256) x alpha) >> 8 with weights 0 or more; colours unchanged.
void MultiplyRowAlpha(ArgbPixel* row, const int* weights, int count);
// destination = source; the rows must not overlap.
void CopyRow(const ArgbPixel* source, ArgbPixel* destination, int count);
// destination = source with alpha 0.
void CopyRowClearAlpha(const ArgbPixel* source, ArgbPixel* destination, int count);
// destination = source with alpha 255.
void CopyRowOpaque(const ArgbPixel* source, ArgbPixel* destination, int count);
// destination alpha = source alpha; red, green, blue = (channel x k) >> 8, k 0..256.
void ScaleRowColor(const ArgbPixel* source, ArgbPixel* destination, int count, int k);
