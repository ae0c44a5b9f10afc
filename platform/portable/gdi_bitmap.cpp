// Bitmaps, bitmap resources, device-independent bitmap read-out, bit-block copies and the
// read-back of surfaces.
#include <algorithm>
#include <cstring>

#include "bitmap_resources.h"
#include "gdi.h"
#include "portable/gdi_state.h"

using namespace gdi;

namespace {

// No surface larger than this many pixels (256 MiB of pixels).
constexpr int64_t kMaxPixels = int64_t{1} << 26;

// Common path for making bitmaps in this file. Arguments are checked before MayCreate, so a
// rejected size does not use up a permitted creation. The table owns the result, and its surface
// starts black with one COLORREF per pixel whatever bitsPerPixel says.
Bitmap* NewBitmap(int width, int height, UINT planes, UINT bitsPerPixel)
{
    Table& t = TheTable();
    if (width < 0 || height < 0 || planes != 1 || bitsPerPixel == 0 || bitsPerPixel > 32 ||
        static_cast<int64_t>(width) * height > kMaxPixels) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!t.MayCreate(OBJ_BITMAP)) {
        SetError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto b = std::make_unique<Bitmap>();
    b->bitsPixel = static_cast<WORD>(bitsPerPixel);
    b->surface.Resize(width, height, RGB(0, 0, 0));
    return t.Add(std::move(b));
}

COLORREF FromBgr(const uint8_t* p) { return RGB(p[2], p[1], p[0]); }

// Writes four bytes, the last one 0, so p must have room for all four even when the caller wants
// three.
void ToBgrx(COLORREF c, uint8_t* p)
{
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
    p[3] = 0;
}

SurfacePixels Copy(const Surface& s)
{
    SurfacePixels out;
    out.width = s.width;
    out.height = s.height;
    out.pixels = s.pixels;
    return out;
}

bool NeedsSource(DWORD rop) { return rop == SRCCOPY; }

// The colour table this layer gives device-independent bitmaps of 1, 4 and 8 bits: black and
// white; the 16 standard colours; those 16, a 6 x 6 x 6 colour cube and 24 greys.
std::vector<COLORREF> ColourTable(int bitCount)
{
    if (bitCount == 1)
        return {RGB(0, 0, 0), RGB(255, 255, 255)};
    std::vector<COLORREF> table = {
        RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0), RGB(0, 0, 128),   RGB(128, 0, 128),
        RGB(0, 128, 128), RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0),   RGB(255, 255, 0),
        RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
    if (bitCount == 8) {
        // Steps of 51 run from 0 to 255. Cube colour r, g, b lands at entry 16 + 36r + 6g + b, and
        // 16 + 216 + 24 greys make exactly 256 entries, so each index fits a byte.
        for (int r = 0; r < 6; ++r) {
            for (int g = 0; g < 6; ++g) {
                for (int b = 0; b < 6; ++b)
                    table.push_back(RGB(BYTE(51 * r), BYTE(51 * g), BYTE(51 * b)));
            }
        }
        for (int i = 1; i <= 24; ++i)
            table.push_back(RGB(BYTE(i * 10), BYTE(i * 10), BYTE(i * 10)));
    }
    return table;
}

// The first entry nearest to the colour (squared distance).
uint8_t NearestEntry(const std::vector<COLORREF>& table, COLORREF c)
{
    int best = 0;
    int32_t bestDistance = INT32_MAX;
    for (size_t i = 0; i < table.size(); ++i) {
        const int32_t dr = GetRValue(c) - GetRValue(table[i]);
        const int32_t dg = GetGValue(c) - GetGValue(table[i]);
        const int32_t db = GetBValue(c) - GetBValue(table[i]);
        const int32_t d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the earlier of two equal entries: black is in the 8-bit
        // table at 0 and again at 16, and 0 is chosen.
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return static_cast<uint8_t>(best);
}

}  // namespace

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    GDI_LOCK;
    Bitmap* b = NewBitmap(width, height, planes, bitsPerPixel);
    if (!b)
        return nullptr;
    // Initial bits as the device keeps them: rows top first, each padded to 2 bytes; only 24-
    // and 32-bit layouts are read, other depths start black.
    if (bits && (bitsPerPixel == 32 || bitsPerPixel == 24)) {
        const auto* bytes = static_cast<const uint8_t*>(bits);
        // At 32 bits the step is 4, but FromBgr reads just three bytes, so the fourth is ignored.
        const size_t step = bitsPerPixel / 8;
        // For 3 pixels of 24 bits this gives (72 + 15) / 16 * 2 = 10, one byte more than the 9
        // used. The caller's block must hold height rows of this size.
        const size_t rowBytes = ((static_cast<size_t>(width) * bitsPerPixel + 15) / 16) * 2;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x)
                b->surface.Row(y)[x] = FromBgr(bytes + static_cast<size_t>(y) * rowBytes + x * step);
        }
    }
    return HandleAs<HBITMAP>(b);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    GDI_LOCK;
    if (!TheTable().FindDC(dc)) {
        SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Every surface here is 32 bits, whatever is selected into dc.
    Bitmap* b = NewBitmap(width, height, 1, 32);
    return b ? HandleAs<HBITMAP>(b) : nullptr;
}

HBITMAP LoadBitmapResource(uint16_t id)
{
    GDI_LOCK;
    const BitmapResource* picture = FxFindBitmapResource(id);
    // Unusable or oversized pictures are reported like missing ones, and this happens before
    // NewBitmap could set a different error.
    if (!picture || picture->width <= 0 || picture->height <= 0 || !picture->indices ||
        static_cast<int64_t>(picture->width) * picture->height > kMaxPixels) {
        SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    Bitmap* b = NewBitmap(picture->width, picture->height, 1, 32);
    if (!b)
        return nullptr;
    for (int32_t y = 0; y < picture->height; ++y) {
        // Resource rows are not padded, so row y starts exactly y * width bytes in.
        const uint8_t* indices = picture->indices + static_cast<size_t>(y) * static_cast<size_t>(picture->width);
        COLORREF* row = b->surface.Row(y);
        for (int32_t x = 0; x < picture->width; ++x) {
            // An index past the colour table reads as black.
            const uint32_t index = indices[x];
            row[x] = index < picture->colourCount && picture->palette ? FromBgr(picture->palette + 4 * index)
                                                                       : RGB(0, 0, 0);
        }
    }
    return HandleAs<HBITMAP>(b);
}

// Works in three ways. A biBitCount of 0 fills in the header only; null bits fills in the header
// and any colour table and answers the height; otherwise rows are written too and their number is
// returned. 0 means failure or a startRow past the end.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startRow, UINT rowCount, void* bits, BITMAPINFO* info, UINT usage)
{
    GDI_LOCK;
    Table& t = TheTable();
    DC* d = t.FindDC(dc);
    auto* b = t.FindAs<Bitmap>(bitmap, OBJ_BITMAP);
    if (!d || !b || !info) {
        SetError(info ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (usage != DIB_RGB_COLORS || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
        SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A bitmap selected into another context is refused, while one selected into dc itself may be
    // read.
    if (b->selections > 0 && !b->stock && d->bitmap != b) {
        SetError(ERROR_BUSY);
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount == 0) {
        // Only the description is asked for.
        h.biWidth = b->surface.width;
        h.biHeight = b->surface.height;
        h.biPlanes = 1;
        h.biBitCount = 32;
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(4 * static_cast<int64_t>(b->surface.width) * b->surface.height);
        h.biClrUsed = 0;
        return 1;
    }
    const WORD depth = h.biBitCount;
    const bool indexed = depth == 1 || depth == 4 || depth == 8;
    if ((depth != 24 && depth != 32 && !indexed) || h.biCompression != BI_RGB || h.biWidth <= 0 ||
        h.biHeight == 0 || h.biHeight == INT32_MIN) {
        SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int64_t width = h.biWidth;
    // A negative height marks a block with its top row first. It is widened before the sign is
    // changed.
    const int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    // These rows are padded to 4 bytes, unlike CreateBitmap's 2: 3 pixels of 24 bits take (72 +
    // 31) / 32 * 4 = 12 bytes.
    const int64_t rowBytes = ((width * h.biBitCount + 31) / 32) * 4;
    // The size comes from the caller's header and may differ from the bitmap's; pixels outside the
    // bitmap are written as black below.
    if (width * height > kMaxPixels) {
        SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    h.biPlanes = 1;
    h.biSizeImage = static_cast<DWORD>(rowBytes * height);
    // Indexed depths: the caller's block holds 2^depth table entries after the header.
    std::vector<COLORREF> table;
    if (indexed) {
        table = ColourTable(depth);
        // Entries start biSize bytes in, so a header larger than BITMAPINFOHEADER is stepped over
        // correctly. At depth 8 the caller needs 1024 bytes there.
        uint8_t* entries = reinterpret_cast<uint8_t*>(info) + h.biSize;
        for (size_t i = 0; i < (size_t{1} << depth); ++i) {
            uint8_t entry[4];
            ToBgrx(i < table.size() ? table[i] : RGB(0, 0, 0), entry);
            std::memcpy(entries + 4 * i, entry, 4);
        }
    }
    if (!bits)
        return static_cast<int>(height);
    if (startRow >= height)
        return 0;
    // With a height of 10, a startRow of 8 and a rowCount of 5, only 2 rows are written.
    const int64_t rows = std::min<int64_t>(rowCount, height - startRow);
    auto* out = static_cast<uint8_t*>(bits);
    const size_t step = depth / 8;
    for (int64_t i = 0; i < rows; ++i) {
        const int64_t dibRow = startRow + i;
        // A positive height stores the bottom row first.
        const int64_t y = h.biHeight > 0 ? height - 1 - dibRow : dibRow;
        // Counted from i and not dibRow: the first row asked for goes to the start of the caller's
        // buffer.
        uint8_t* row = out + i * rowBytes;
        // Clears the padding, and also gives the indexed depths zero bytes to OR their pixels
        // into.
        std::memset(row, 0, static_cast<size_t>(rowBytes));
        for (int64_t x = 0; x < width; ++x) {
            const COLORREF c = b->surface.Contains(static_cast<int32_t>(x), static_cast<int32_t>(y))
                                   ? b->surface.Row(static_cast<int32_t>(y))[x]
                                   : RGB(0, 0, 0);
            if (indexed) {
                // Pixels from the high bits of each byte down.
                const int64_t bit = x * depth;
                // At depth 4, pixel 1 starts at bit 4, so the shift is 8 - 4 - 4 = 0 and it fills
                // the low half of byte 0; pixel 0 gets shift 4, the high half.
                const int shift = 8 - depth - static_cast<int>(bit % 8);
                row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (NearestEntry(table, c) << shift));
                continue;
            }
            uint8_t px[4];
            ToBgrx(c, px);
            // Copies 3 bytes at depth 24, so the last pixel of a row does not run past it.
            std::memcpy(row + x * static_cast<int64_t>(step), px, step);
        }
    }
    return static_cast<int>(rows);
}

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop)
{
    GDI_LOCK;
    Table& t = TheTable();
    DC* d = t.FindDC(dc);
    // The source handle is looked up for SRCCOPY alone; the other operations ignore whatever is
    // passed.
    DC* s = NeedsSource(rop) ? t.FindDC(source) : nullptr;
    if (!d || (NeedsSource(rop) && !s)) {
        SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (rop != SRCCOPY && rop != PATCOPY && rop != DSTINVERT && rop != BLACKNESS && rop != WHITENESS) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Surface* to = d->Target();
    // Nothing to draw on, or an empty or negative size, counts as success. Negative sizes do not
    // mirror the copy.
    if (!to || width <= 0 || height <= 0)
        return TRUE;

    // Held in 64 bits so that sums such as dx + w cannot overflow during clipping.
    int64_t dx = x, dy = y, w = width, h = height;
    int64_t sx = sourceX, sy = sourceY;
    const Surface* from = s ? s->Target() : nullptr;
    if (NeedsSource(rop)) {
        if (!from)
            return TRUE;
        // Clip to the source: what lies outside it is not copied.
        if (sx < 0) {
            // The destination moves along with the source: sourceX -5, x 10 and width 20 become 0,
            // 15 and 15.
            dx -= sx;
            w += sx;
            sx = 0;
        }
        if (sy < 0) {
            dy -= sy;
            h += sy;
            sy = 0;
        }
        w = std::min<int64_t>(w, from->width - sx);
        h = std::min<int64_t>(h, from->height - sy);
    }
    // Clip to the destination.
    if (dx < 0) {
        // Skipping columns at the destination skips the same number in the source. sx grows by
        // what w loses, so the block stays inside the source limits set above.
        sx -= dx;
        w += dx;
        dx = 0;
    }
    if (dy < 0) {
        sy -= dy;
        h += dy;
        dy = 0;
    }
    w = std::min<int64_t>(w, to->width - dx);
    h = std::min<int64_t>(h, to->height - dy);
    // Clipping leaves zero or negative sizes when the areas do not meet, and this must be caught
    // before the block is allocated.
    if (w <= 0 || h <= 0)
        return TRUE;

    switch (rop) {
    case SRCCOPY: {
        // Through a copy, so a copy within one surface may overlap itself.
        std::vector<COLORREF> block(static_cast<size_t>(w * h));
        for (int64_t r = 0; r < h; ++r)
            std::copy_n(from->Row(static_cast<int32_t>(sy + r)) + sx, w, block.data() + r * w);
        for (int64_t r = 0; r < h; ++r)
            std::copy_n(block.data() + r * w, w, to->Row(static_cast<int32_t>(dy + r)) + dx);
        break;
    }
    case PATCOPY:
        // A null brush paints nothing, and the call still succeeds.
        if (d->brush && d->brush->log.lbStyle != BS_NULL)
            to->Fill(dx, dy, dx + w, dy + h, d->brush->log.lbColor);
        break;
    case BLACKNESS:
        to->Fill(dx, dy, dx + w, dy + h, RGB(0, 0, 0));
        break;
    case WHITENESS:
        to->Fill(dx, dy, dx + w, dy + h, RGB(255, 255, 255));
        break;
    case DSTINVERT:
        for (int64_t r = 0; r < h; ++r) {
            COLORREF* row = to->Row(static_cast<int32_t>(dy + r)) + dx;
            // The mask inverts the three colour bytes and leaves the top byte as it was, so
            // inverting twice restores the pixel.
            for (int64_t i = 0; i < w; ++i)
                row[i] ^= 0x00FFFFFFu;
        }
        break;
    default:
        break;
    }
    return TRUE;
}

// Gives an empty result for an unknown context and for one with no surface, such as a context
// whose window was destroyed.
SurfacePixels ReadSurface(HDC dc)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    Surface* s = d ? d->Target() : nullptr;
    return s ? Copy(*s) : SurfacePixels{};
}

// Null is not taken to mean the desktop here, as it is in GetDC; pass GetDesktopWindow's handle
// for that.
SurfacePixels ReadSurface(HWND window)
{
    GDI_LOCK;
    auto* w = TheTable().FindAs<Window>(window, kWindowType);
    return w ? Copy(w->surface) : SurfacePixels{};
}

// Does not look at selections, so a bitmap can be read while it is selected into any context,
// which GetDIBits would refuse.
SurfacePixels ReadSurface(HBITMAP bitmap)
{
    GDI_LOCK;
    auto* b = TheTable().FindAs<Bitmap>(bitmap, OBJ_BITMAP);
    return b ? Copy(b->surface) : SurfacePixels{};
}
