/*
 * Holds a picture as a pixel pointer, a row step and a storage order, either owning the memory or
 * only viewing it. Allocate and Resize take their geometry from a DibBuffer through AdoptStorage,
 * Wrap and the copy operations point at memory held elsewhere, and Free ends either state by
 * zeroing the fields. The drawing methods test for a null pixel pointer, then reach rows through
 * RowAt or RowStep, so image row 0 is the top in either storage order.
 */
#include "image/tqx_world.h"

#include <algorithm>
#include <cstring>

#include "image/dib_buffer.h"
#include "image/pixel_math.h"

// Width is bounded before 4 * width is formed, and the step is doubled in 64 bits, so neither can
// overflow. Height -32768 is refused because its negation does not fit int16_t. Rows of 16384
// bytes can pass as a whole frame, but as a field they need a step of 32768 and are refused.
bool FitsWorldLimits(int32_t width, int32_t height, int32_t rowBytes, int field)
{
    if (width < 0 || width > kMaxWorldWidth || height < -32767 || height > 32767) return false;
    const int64_t step = static_cast<int64_t>(rowBytes) * (field == 1 || field == 2 ? 2 : 1);
    return rowBytes >= 4 * width && step <= kMaxWorldRowBytes;
}

// Shares the storage pointer but takes owns 0, so destroying the view leaves the pixels to their
// owner.
TQXWorld::TQXWorld(const TQXWorld& other)
    : storage(other.storage),
      pixels(other.pixels),
      rowBytes(other.rowBytes),
      owns(0),
      bottomUp(other.bottomUp),
      width(other.width),
      height(other.height)
{
}

TQXWorld::TQXWorld(const Rect& bounds) { Allocate(bounds); }

TQXWorld::~TQXWorld() { Free(); }

TQXWorld& TQXWorld::Assign(const TQXWorld& other)
{
    if (this == &other) return *this;  // freeing first would destroy the picture we are asked to view
    Free();
    storage = other.storage;
    pixels = other.pixels;
    rowBytes = other.rowBytes;
    owns = 0;
    bottomUp = other.bottomUp;
    width = other.width;
    height = other.height;
    return *this;
}

int TQXWorld::Wrap(int16_t wrapWidth, int16_t signedHeight, int32_t wrapRowBytes, uint8_t* wrapPixels,
                   int field)
{
    if (wrapPixels != pixels) Free();
    if (wrapPixels == nullptr) return 1;
    if (!FitsWorldLimits(wrapWidth, signedHeight, wrapRowBytes, field)) {
        // Row steps would not fit 16 bits: row loops would address memory outside the buffer.
        Free();
        return 0;
    }
    pixels = wrapPixels;
    rowBytes = wrapRowBytes;
    width = wrapWidth;
    bottomUp = signedHeight < 0 ? 1 : 0;
    height = static_cast<int16_t>(signedHeight < 0 ? -signedHeight : signedHeight);
    // Comes last because SelectField works from the storage order, full-frame row step and height
    // set above.
    SelectField(field);
    return 1;
}

void TQXWorld::SelectField(int field)
{
    if (pixels == nullptr || field == 0) return;
    // With 4 rows stored bottom-up, field 1 takes stored rows 1 and 3, which are image rows 2 and
    // 0; top-down it takes rows 0 and 2. The pointer must move before the step doubles.
    if ((field == 1 && bottomUp == 1) || (field == 2 && bottomUp == 0)) pixels += rowBytes;
    rowBytes *= 2;
    height = static_cast<int16_t>(height / 2);
}

bool TQXWorld::Allocate(const Rect& bounds)
{
    // Wider storage would need row steps beyond 16 bits; refused like an empty Rect.
    if (bounds.IsEmpty() || bounds.Width() > kMaxWorldWidth) return false;
    // Also an owned storage without pixels (its block could not be had) is released here.
    if (pixels != nullptr || storage != nullptr) Free();
    storage = new DibBuffer(bounds, 32);
    // AdoptStorage ignores a world that does not own its storage, so this comes first. If new
    // throws, owns is still 0.
    owns = 1;
    AdoptStorage();
    return true;
}

void TQXWorld::AdoptStorage()
{
    if (owns != 1 || storage == nullptr) return;
    width = storage->rect.Width();
    height = storage->rect.Height();
    pixels = storage->GetBits();
    bottomUp = 1;
    rowBytes = 4 * width;
    // The storage object stays owned, so Free still deletes it, while zero geometry gives row
    // loops nothing to do.
    if (pixels == nullptr) {
        width = 0;
        height = 0;
        rowBytes = 0;
    }
}

void TQXWorld::Free()
{
    // A view shares this pointer without owning it, so only owns 1 may delete.
    if (owns == 1 && storage != nullptr) delete storage;
    storage = nullptr;
    pixels = nullptr;
    rowBytes = 0;
    owns = 0;
    bottomUp = 0;
    width = 0;
    height = 0;
}

bool TQXWorld::Resize(Rect bounds)
{
    // A world already of this size keeps its pixels untouched, even when it merely views them.
    if (pixels != nullptr && width == bounds.Width() && height == bounds.Height()) return true;
    if (owns == 1 && storage != nullptr && bounds.Width() <= kMaxWorldWidth && storage->Reshape(bounds)) {
        AdoptStorage();
        return true;
    }
    // Freeing precedes the checks in Allocate, so a refused size leaves the world empty here,
    // whereas Allocate alone would keep the old picture.
    Free();
    return Allocate(bounds);
}

Rect& TQXWorld::GetBounds(Rect& out) const
{
    if (pixels == nullptr)
        out = Rect{};
    else
        out = Rect{0, 0, height, width};
    return out;
}

RowCursor& TQXWorld::GetRowCursor(RowCursor& out, int16_t y) const
{
    out.row = pixels == nullptr ? nullptr : reinterpret_cast<uint8_t*>(RowAt(*this, y));
    out.step = static_cast<int16_t>(RowStep(*this));
    out.width = width;
    return out;
}

void TQXWorld::CopyTo(TQXWorld& destination) const
{
    if (pixels == nullptr || destination.pixels == nullptr) return;
    const int n = std::min(width, destination.width);
    const int rows = std::min(height, destination.height);
    if (n <= 0 || rows <= 0) return;
    const int16_t bytes = static_cast<int16_t>(4 * n);
    const int32_t fromStep = RowStep(*this);
    const int32_t toStep = RowStep(destination);
    const uint8_t* from = reinterpret_cast<const uint8_t*>(RowAt(*this, 0));
    uint8_t* to = reinterpret_cast<uint8_t*>(RowAt(destination, 0));
    for (int y = 0; y < rows; ++y) {
        std::memmove(to, from, static_cast<size_t>(bytes));
        // No step follows the last row; in bottom-up storage it could form a pointer before the
        // buffer.
        if (y + 1 < rows) {
            from += fromStep;
            to += toStep;
        }
    }
}

void TQXWorld::FillRect(Rect area, ArgbPixel value)
{
    if (pixels == nullptr) return;
    const int top = std::max<int>(0, area.top);
    const int left = std::max<int>(0, area.left);
    // Bottom and right are exclusive: in a world 8 pixels wide, an area from -5 to 10 becomes
    // columns 0 to 7.
    const int bottom = std::min<int>(height, area.bottom);
    const int right = std::min<int>(width, area.right);
    if (bottom <= top || right <= left) return;
    for (int y = top; y < bottom; ++y) FillRow(RowAt(*this, y) + left, &value, right - left);
}

void TQXWorld::DrawLine(WorldPoint from, WorldPoint to, ArgbPixel value)
{
    if (pixels == nullptr) return;
    // Worked in 32 bits: 16-bit doubling of a difference above 16383 would overflow.
    int32_t x = from.x;
    int32_t y = from.y;
    const int32_t dx = to.x - from.x;
    const int32_t dy = to.y - from.y;
    const int32_t ax = 2 * (dx < 0 ? -dx : dx);
    const int32_t ay = 2 * (dy < 0 ? -dy : dy);
    const int32_t sx = dx > 0 ? 1 : -1;
    const int32_t sy = dy > 0 ? 1 : -1;
    auto plot = [&](int32_t px, int32_t py) {
        // Clipping pixel by pixel keeps the course of the line unchanged when an end point lies
        // outside.
        if (px >= 0 && px < width && py >= 0 && py < height) RowAt(*this, py)[px] = value;
    };
    // The longer axis moves on each pass and err decides when the other follows. From (0,0) to x
    // 5, y 2, ax is 10, ay is 4 and err starts at -1, giving (0,0), (1,0), (2,1), (3,1), (4,2),
    // (5,2). Exact diagonals and single points take the else branch.
    if (ax > ay) {
        int32_t err = ay - ax / 2;
        for (;;) {
            plot(x, y);
            if (x == to.x) break;
            x += sx;
            if (err >= 0) {
                y += sy;
                err -= ax;
            }
            err += ay;
        }
    } else {
        int32_t err = ax - ay / 2;
        for (;;) {
            plot(x, y);
            if (y == to.y) break;
            if (err >= 0) {
                x += sx;
                err -= ay;
            }
            y += sy;
            err += ax;
        }
    }
}

void TQXWorld::SetAlpha(uint8_t alpha)
{
    if (pixels == nullptr) return;
    for (int y = 0; y < height; ++y) {
        ArgbPixel* row = RowAt(*this, y);
        for (int x = 0; x < width; ++x) row[x].alpha = alpha;
    }
}

namespace {

template <class Show>
void ShowEveryPixel(TQXWorld& world, Show show)
{
    for (int y = 0; y < world.height; ++y) {
        ArgbPixel* row = RowAt(world, y);
        for (int x = 0; x < world.width; ++x) show(row[x]);
    }
}

// The colour with alpha a (1..254 or 255) laid over d.
inline void BlendColour(ArgbPixel& d, const ArgbPixel& colour, int32_t a)
{
    if (a == 0) return;
    // A fully transparent destination contributes nothing, so the colour is stored unmixed.
    if (a == 255 || d.alpha == 0) {
        d = ArgbPixel(static_cast<uint8_t>(a), colour.red, colour.green, colour.blue);
        return;
    }
    if (d.alpha == 255) {
        d.red = static_cast<uint8_t>(Weighted(d.red, colour.red, a));
        d.green = static_cast<uint8_t>(Weighted(d.green, colour.green, a));
        d.blue = static_cast<uint8_t>(Weighted(d.blue, colour.blue, a));
        return;
    }
    // t is the share the destination keeps under the new layer. For alpha 128 over alpha 128, t =
    // (128 * 127) >> 8 = 63 and na = 191; red 200 over red 100 gives (25600 + 6300) / 191 = 167.
    // As a is not 0 here, na cannot be 0 as a divisor.
    const int32_t t = (d.alpha * (255 - a)) >> 8;
    const int32_t na = a + t;
    d.red = static_cast<uint8_t>((a * colour.red + t * d.red) / na);
    d.green = static_cast<uint8_t>((a * colour.green + t * d.green) / na);
    d.blue = static_cast<uint8_t>((a * colour.blue + t * d.blue) / na);
    d.alpha = static_cast<uint8_t>(na);
}

}  // namespace

void TQXWorld::ShowChannel(int16_t channel)
{
    if (pixels == nullptr) return;
    // No case writes alpha, so a transparent pixel stays transparent even when its alpha is shown
    // as grey.
    switch (channel) {
        case 1:
            ShowEveryPixel(*this, [](ArgbPixel& p) { p.green = p.blue = p.red; });
            break;
        case 2:
            ShowEveryPixel(*this, [](ArgbPixel& p) { p.red = p.blue = p.green; });
            break;
        case 3:
            ShowEveryPixel(*this, [](ArgbPixel& p) { p.red = p.green = p.blue; });
            break;
        case 4:
            ShowEveryPixel(*this, [](ArgbPixel& p) { p.red = p.green = p.blue = p.alpha; });
            break;
        default:
            break;
    }
}

void TQXWorld::CompositeCentered(TQXWorld& destination, const TQXWorld* modulator, ArgbPixel colour) const
{
    if (pixels == nullptr || destination.pixels == nullptr) return;
    if (modulator != nullptr && modulator->pixels == nullptr) return;
    const int w = width;
    const int h = height;
    const int W = destination.width;
    const int H = destination.height;
    // Negative when this world is the larger: width 100 over 40 gives -30, so destination columns
    // 0 to 39 read stamp columns 30 to 69.
    const int left = static_cast<int16_t>((W - w) / 2);
    const int top = static_cast<int16_t>((H - h) / 2);
    const int x0 = std::max(0, left);
    int x1 = std::min(W, left + w);
    const int y0 = std::max(0, top);
    int y1 = std::min(H, top + h);
    if (modulator != nullptr) {
        // The modulator is read at destination coordinates; never read past a smaller one.
        x1 = std::min<int>(x1, modulator->width);
        y1 = std::min<int>(y1, modulator->height);
    }
    for (int y = y0; y < y1; ++y) {
        ArgbPixel* out = RowAt(destination, y);
        const ArgbPixel* stamp = RowAt(*this, y - top);
        if (modulator == nullptr) {
            for (int x = x0; x < x1; ++x) {
                const int32_t c = stamp[x - left].alpha;
                // Full coverage is handled apart because (255 * 255) >> 8 is 254, which would stop
                // an opaque colour from being laid down opaque.
                const int32_t a = c == 255 ? colour.alpha : (colour.alpha * c) >> 8;
                BlendColour(out[x], colour, a);
            }
        } else {
            const ArgbPixel* mod = RowAt(*modulator, y);
            for (int x = x0; x < x1; ++x) {
                const int32_t c = (stamp[x - left].alpha * mod[x].alpha) >> 8;
                const int32_t a = c == 255 ? colour.alpha : (colour.alpha * c) >> 8;
                BlendColour(out[x], colour, a);
            }
        }
    }
}

int TQXWorld::WriteDib(DibBuffer* destination) const
{
    if (destination == nullptr) return 0;
    if (pixels == nullptr) return 1;
    // Row order is reversed on the way out: with height 3, image rows 0, 1, 2 go to rows 2, 1, 0.
    for (int y = 0; y < height; ++y)
        destination->WriteRow(static_cast<int16_t>(height - 1 - y), RowAt(*this, y), width);
    return 1;
}
