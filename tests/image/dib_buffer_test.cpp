/*
 * Packed bitmaps are single global memory blocks holding a 40-byte header, an optional colour
 * table and rows padded to four bytes; these tests pin that layout down to the byte. They cover
 * creating such blocks, converting other depths to 32 bits, reading GDI bitmaps and resources, and
 * the buffer object that keeps one block locked for row access. Hand-built sources go through the
 * conversion and come back as plain byte vectors, while blocks returned as bare handles are held
 * by a small guard that unlocks and frees them. Stored row 0 is the bottom of the picture
 * throughout, and rectangles are given as top, left, bottom, right.
 */
#include "image/dib_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "global_memory.h"
#include "image/tqx_world.h"

namespace {

// Locks a packed-bitmap block for the length of a test.
struct Locked
{
    GlobalHandle handle;
    uint8_t* bytes;
    // Takes over the handle: the guard frees it, so a test must not free it too or give the same
    // handle to a second guard.
    explicit Locked(GlobalHandle h) : handle(h), bytes(static_cast<uint8_t*>(FxGlobalLock(h))) {}
    ~Locked()
    {
        // A refused bitmap arrives as a null handle, which leaves nothing to give back. Otherwise
        // the lock is released before the block is freed.
        if (handle != nullptr) {
            FxGlobalUnlock(handle);
            FxGlobalFree(handle);
        }
    }
    BitmapInfoHeader Header() const
    {
        BitmapInfoHeader h;
        // Copies the header out, so the result doesn't depend on the lock. The block must have
        // been locked successfully, because bytes is read without a check.
        std::memcpy(static_cast<void*>(&h), bytes, sizeof h);
        return h;
    }
};

// A packed source bitmap built by hand: header, table, rows.
std::vector<uint8_t> PackedSource(int width, int height, int bitCount, const std::vector<uint8_t>& table,
                                  const std::vector<uint8_t>& rows)
{
    BitmapInfoHeader h;
    h.biSize = 40;
    h.biPlanes = 1;
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = uint16_t(bitCount);
    // A table entry is four bytes, so an 8-byte table announces 2 entries and an empty one 0. The
    // short-table case below depends on this count.
    h.biClrUsed = uint32_t(table.size() / 4);
    std::vector<uint8_t> out(sizeof h);
    std::memcpy(out.data(), &h, sizeof h);
    out.insert(out.end(), table.begin(), table.end());
    // The rows follow the table without a gap and are taken as they are, so callers must supply
    // the padding to four bytes themselves.
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

std::vector<uint8_t> Converted(const std::vector<uint8_t>& packed, int width, int height)
{
    GlobalHandle h = ConvertDibTo32(reinterpret_cast<const BitmapInfoHeader*>(packed.data()), nullptr, 0);
    EXPECT_NE(h, nullptr);
    // An ASSERT macro can't be used in a function that returns a value, hence the EXPECT followed
    // by an explicit return.
    if (h == nullptr) return {};
    Locked l(h);
    EXPECT_EQ(l.Header().biBitCount, 32);
    // At 32 bits the rows start right after the header and need no padding, so 4 x width x height
    // bytes are the whole picture. The vector is filled before the guard frees the block.
    return std::vector<uint8_t>(l.bytes + 40, l.bytes + 40 + 4 * width * height);
}

}  // namespace

TEST(DibBuffer, RowBytesArePaddedToFourBytes)
{
    EXPECT_EQ(DibRowBytes(3, 32), 12);
    EXPECT_EQ(DibRowBytes(3, 8), 4);
    // Five 1-bit pixels fit in one byte, which is padded to 4; below, 3 pixels of 24 bits need 9
    // bytes and get 12.
    EXPECT_EQ(DibRowBytes(5, 1), 4);
    EXPECT_EQ(DibRowBytes(3, 24), 12);
    EXPECT_EQ(DibRowBytes(230, 8), 232);
}

TEST(DibBuffer, NewPackedDibSizesAndColourTables)
{
    {
        Locked l(NewPackedDib(8, 3, 2));
        ASSERT_NE(l.bytes, nullptr);
        const BitmapInfoHeader h = l.Header();
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(h.biWidth, 3);
        EXPECT_EQ(h.biHeight, 2);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biBitCount, 8);
        EXPECT_EQ(h.biCompression, 0u);
        EXPECT_EQ(h.biSizeImage, 0u);
        EXPECT_EQ(h.biClrUsed, 256u);
        // Header 40, table 256 x 4 = 1024, and two rows of 3 bytes padded to 4: 1072 bytes.
        EXPECT_EQ(FxGlobalSize(l.handle), 40u + 1024u + 2u * 4u);
    }
    {
        Locked l(NewPackedDib(32, 3, 2));
        EXPECT_EQ(l.Header().biClrUsed, 0u);
        EXPECT_EQ(FxGlobalSize(l.handle), 40u + 2u * 12u);
    }
    {
        Locked l(NewPackedDib(1, 5, 1));
        EXPECT_EQ(l.Header().biClrUsed, 2u);
        // Table entries are stored blue, green, red, reserved: entry 0 is black, entry 1 white.
        const uint8_t expected[8] = {0, 0, 0, 0, 255, 255, 255, 0};
        EXPECT_EQ(std::memcmp(l.bytes + 40, expected, 8), 0);
    }
    {
        Locked l(NewPackedDib(4, 2, 2));
        EXPECT_EQ(l.Header().biClrUsed, 16u);
        const uint8_t* t = l.bytes + 40;
        // With blue first, {0, 0, 128, 0} is a dark red. Swapped channels would exchange entries 9
        // and 12, which is why both red and blue are checked.
        const uint8_t maroon[4] = {0, 0, 128, 0}, silver[4] = {192, 192, 192, 0}, red[4] = {0, 0, 255, 0},
                      blue[4] = {255, 0, 0, 0}, white[4] = {255, 255, 255, 0};
        EXPECT_EQ(std::memcmp(t + 4 * 1, maroon, 4), 0);
        EXPECT_EQ(std::memcmp(t + 4 * 7, silver, 4), 0);
        EXPECT_EQ(std::memcmp(t + 4 * 9, red, 4), 0);
        EXPECT_EQ(std::memcmp(t + 4 * 12, blue, 4), 0);
        EXPECT_EQ(std::memcmp(t + 4 * 15, white, 4), 0);
    }
    EXPECT_EQ(NewPackedDib(32, -1, 2), nullptr);
    EXPECT_EQ(NewPackedDib(0, 2, 2), nullptr);
}

TEST(DibBuffer, RectBufferIsLockedWithItsGeometry)
{
    // Counted relative to the start, so blocks held elsewhere don't matter. The inner scope
    // destroys the buffer before the final count.
    const int blocks = FxGlobalLiveBlocks();
    {
        DibBuffer d(Rect{0, 0, 20, 30}, 32);
        ASSERT_NE(d.handle, nullptr);
        ASSERT_NE(d.header, nullptr);
        EXPECT_EQ(d.rect, (Rect{0, 0, 20, 30}));
        // 20 rows of 30 pixels: capacity counts pixels, not bytes.
        EXPECT_EQ(d.capacity, 600);
        EXPECT_EQ(d.GetBits(), reinterpret_cast<uint8_t*>(d.header) + 40);
        EXPECT_EQ(FxGlobalLiveBlocks(), blocks + 1);
        // Unlocking hides the bits and zeroes the capacity but keeps the block and the rectangle,
        // so row access is refused until Lock brings the capacity back.
        d.Unlock();
        EXPECT_EQ(d.GetBits(), nullptr);
        EXPECT_EQ(d.capacity, 0);
        EXPECT_EQ(d.rect, (Rect{0, 0, 20, 30}));
        ArgbPixel p;
        EXPECT_EQ(d.ReadRow(0, &p, 1), 0);
        d.Lock();
        EXPECT_EQ(d.capacity, 600);
    }
    EXPECT_EQ(FxGlobalLiveBlocks(), blocks);
}

TEST(DibBuffer, FailedBlockLeavesAnEmptyObject)
{
    FxGlobalFailAllocations(true);
    DibBuffer d(Rect{0, 0, 4, 4}, 32);
    // Failures are switched off before the checks, so the refusals that follow come from the empty
    // object itself and not from the injected failure.
    FxGlobalResetFailures();
    EXPECT_EQ(d.handle, nullptr);
    EXPECT_EQ(d.GetBits(), nullptr);
    ArgbPixel p;
    EXPECT_EQ(d.ReadRow(0, &p, 1), 0);
    EXPECT_EQ(d.WriteRow(0, &p, 1), 0);
    EXPECT_FALSE(d.Reshape(Rect{0, 0, 1, 1}));

    // Here the allocation may succeed but the block can't be locked, and the result is still a
    // null handle.
    FxGlobalFailLocks(true);
    EXPECT_EQ(NewPackedDib(32, 2, 2), nullptr);
    FxGlobalResetFailures();
}

TEST(DibBuffer, ReshapeWithinCapacityKeepsTheGivenRect)
{
    DibBuffer d(Rect{0, 0, 20, 20}, 32);
    uint8_t* const bits = d.GetBits();
    // 10 x 10 = 100 pixels fit the capacity of 400, so the same block is reused and the bits don't
    // move.
    EXPECT_TRUE(d.Reshape(Rect{5, 5, 15, 15}));
    EXPECT_EQ(d.rect, (Rect{5, 5, 15, 15}));
    EXPECT_EQ(d.header->biWidth, 10);
    EXPECT_EQ(d.header->biHeight, 10);
    EXPECT_EQ(d.GetBits(), bits);

    // 900 pixels exceed the capacity of 400, and the second rectangle has no rows. A refused
    // reshape leaves both rectangle and header as they were.
    EXPECT_FALSE(d.Reshape(Rect{0, 0, 30, 30}));
    EXPECT_FALSE(d.Reshape(Rect{0, 0, 0, 5}));
    EXPECT_EQ(d.rect, (Rect{5, 5, 15, 15}));
    EXPECT_EQ(d.header->biWidth, 10);
}

TEST(DibBuffer, ReadAndWriteRowStayInsideTheBits)
{
    DibBuffer d(Rect{0, 0, 3, 2}, 32);  // 2 wide, 3 stored rows
    const ArgbPixel row[4] = {RedPixel, GreenPixel, BluePixel, InkPixel};
    // The offset makes neighbouring rows differ: stored rows 0 and 2 hold red, green and row 1
    // holds green, blue.
    for (int16_t r = 0; r < 3; ++r) EXPECT_EQ(d.WriteRow(r, row + (r % 2), 2), 1);
    // Rows lie back to back, 8 bytes each, so a spill would put blue and ink into row 1. Reading
    // green at its start further down shows that it didn't.
    EXPECT_EQ(d.WriteRow(0, row, 4), 1);  // a count beyond the width writes only the width

    ArgbPixel out[4] = {ClearPixel, ClearPixel, ClearPixel, ClearPixel};
    EXPECT_EQ(d.ReadRow(0, out, 4), 1);
    EXPECT_EQ(out[0], RedPixel);
    EXPECT_EQ(out[1], GreenPixel);
    EXPECT_EQ(out[2], ClearPixel);  // only the width was copied
    EXPECT_EQ(d.ReadRow(1, out, 2), 1);
    EXPECT_EQ(out[0], GreenPixel);
    EXPECT_EQ(d.ReadRow(9, out, 2), 1);  // beyond the last row: the last row
    EXPECT_EQ(out[0], RedPixel);
    EXPECT_EQ(out[1], GreenPixel);

    struct Case
    {
        int16_t row, count;
        const char* why;
    };
    const Case refused[] = {{-1, 2, "negative stored row"}, {0, 0, "count 0"}, {0, -3, "negative count"}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(d.ReadRow(c.row, out, c.count), 0);
        EXPECT_EQ(d.WriteRow(c.row, row, c.count), 0);
    }
    EXPECT_EQ(d.ReadRow(0, nullptr, 2), 0);
    EXPECT_EQ(d.WriteRow(0, nullptr, 2), 0);

    // Three 32-bit pixels would need 12 bytes, so row access is refused at any depth tried here
    // other than 32 bits.
    DibBuffer eight(Rect{0, 0, 2, 3}, 8);  // rows of 4 bytes, not 12
    EXPECT_EQ(eight.ReadRow(0, out, 3), 0);
    EXPECT_EQ(eight.WriteRow(1, row, 3), 0);
}

TEST(DibBuffer, WriteDibIsUprightWhateverTheWorldsStorageOrder)
{
    // Image pixel (y, x) = (255, y, x, 9) in a top-down view and in an owned bottom-up world.
    std::vector<uint8_t> bytes(3 * 2 * 4);
    TQXWorld down;
    down.Wrap(2, 3, 8, bytes.data(), 0);
    TQXWorld up(Rect{0, 0, 3, 2});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            RowAt(down, y)[x] = RowAt(up, y)[x] = ArgbPixel(255, uint8_t(y), uint8_t(x), 9);

    DibBuffer a(Rect{0, 0, 3, 2}, 32), b(Rect{0, 0, 3, 2}, 32);
    EXPECT_EQ(down.WriteDib(&a), 1);
    EXPECT_EQ(up.WriteDib(&b), 1);
    // 24 bytes are all 3 rows of 2 pixels.
    EXPECT_EQ(std::memcmp(a.GetBits(), b.GetBits(), 24), 0);
    ArgbPixel top[2];
    a.ReadRow(2, top, 2);  // stored row 2 is the bitmap's top row
    EXPECT_EQ(top[1], ArgbPixel(255, 0, 1, 9));
    EXPECT_EQ(down.WriteDib(nullptr), 0);
}

TEST(ConvertDibTo32, FourBitOddWidthSkipsTheLastHalfByte)
{
    // Table: entry i = (i, 10 + i, 20 + i, 0). Width 3: row bytes 2 used + 2 padding.
    std::vector<uint8_t> table;
    for (int i = 0; i < 16; ++i) table.insert(table.end(), {uint8_t(i), uint8_t(10 + i), uint8_t(20 + i), 0});
    // The high half of each byte is the left pixel: 0x12 gives 1, 2 and 0x3F gives 3 plus an
    // unused half. The F and FF filler would show up as entry 15 if it were read.
    const std::vector<uint8_t> rows = {0x12, 0x3F, 0xFF, 0xFF, 0x45, 0x6F, 0xFF, 0xFF};
    const std::vector<uint8_t> out = Converted(PackedSource(3, 2, 4, table, rows), 3, 2);
    const std::vector<uint8_t> expected = {1, 11, 21, 0, 2, 12, 22, 0, 3, 13, 23, 0,
                                           4, 14, 24, 0, 5, 15, 25, 0, 6, 16, 26, 0};
    EXPECT_EQ(out, expected);
}

TEST(ConvertDibTo32, DepthsAndShortTables)
{
    // 1 bit, width 10: bits 1011000011 then padding; two-entry table.
    const std::vector<uint8_t> bw = {0, 0, 0, 0, 255, 255, 255, 0};
    std::vector<uint8_t> out = Converted(PackedSource(10, 1, 1, bw, {0xB0, 0xC0, 0, 0}), 10, 1);
    const int bits[10] = {1, 0, 1, 1, 0, 0, 0, 0, 1, 1};
    for (int x = 0; x < 10; ++x) EXPECT_EQ(out[4 * x], bits[x] ? 255 : 0) << x;

    // 8 bits with a 2-entry table: index 7 reads the last entry, not past the table.
    out = Converted(PackedSource(3, 1, 8, {1, 2, 3, 0, 4, 5, 6, 0}, {0, 1, 7, 0}), 3, 1);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0, 4, 5, 6, 0}));

    // 16 bits 5-5-5: red 31, green 1, blue 16 -> 255, 8, 132.
    const uint16_t v = (31 << 10) | (1 << 5) | 16;
    // The value is 0x7C30, stored low byte first. Five bits are spread over the full range: a
    // plain shift by 3 would give 248 and 128 instead of 255 and 132.
    out = Converted(PackedSource(1, 1, 16, {}, {uint8_t(v & 255), uint8_t(v >> 8), 0, 0}), 1, 1);
    EXPECT_EQ(out, (std::vector<uint8_t>{132, 8, 255, 0}));

    // 24 bits: blue, green, red copied; reserved 0.
    out = Converted(PackedSource(2, 1, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0}), 2, 1);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));

    // 2 bits is not converted: the rows stay as allocated (zero-filled here).
    out = Converted(PackedSource(4, 1, 2, {9, 9, 9, 0, 9, 9, 9, 0, 9, 9, 9, 0, 9, 9, 9, 0}, {0xFF, 0, 0, 0}),
                    4, 1);
    // A block with a 32-bit header still comes back, so an unsupported depth can't be recognised
    // by a null handle. Any converted pixel would show the table's 9s.
    EXPECT_EQ(out, std::vector<uint8_t>(16, 0));

    EXPECT_EQ(ConvertDibTo32(nullptr, nullptr, 32), nullptr);
}

namespace {

// A 3 x 2 device bitmap with pixel (x, y) = RGB(10 x + 1, 20 y + 2, 99).
HBITMAP TestBitmap()
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 3, 2);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) SetPixel(dc, x, y, RGB(uint8_t(10 * x + 1), uint8_t(20 * y + 2), 99));
    // The bitmap must be out of the device context before that is deleted and before others read
    // it. The caller owns the returned bitmap and deletes it.
    SelectObject(dc, previous);
    DeleteDC(dc);
    return bitmap;
}

}  // namespace

TEST(BitmapToPackedDib, ReadsTheBitmapBottomRowFirst)
{
    HBITMAP bitmap = TestBitmap();
    ASSERT_NE(bitmap, nullptr);
    {
        Locked l(BitmapToPackedDib(bitmap, 0, 32, nullptr, DIB_RGB_COLORS));
        ASSERT_NE(l.bytes, nullptr);
        const BitmapInfoHeader h = l.Header();
        EXPECT_EQ(h.biWidth, 3);
        EXPECT_EQ(h.biHeight, 2);
        EXPECT_EQ(h.biBitCount, 32);
        EXPECT_EQ(h.biClrUsed, 0u);
        const uint8_t* bits = l.bytes + 40;
        for (int s = 0; s < 2; ++s)
            for (int x = 0; x < 3; ++x) {
                const int y = 1 - s;  // stored row 0 is the bottom row
                // For s = 0, x = 2 the image row is 1, so the bytes are 99, 22, 21, 0.
                const uint8_t expected[4] = {99, uint8_t(20 * y + 2), uint8_t(10 * x + 1), 0};
                EXPECT_EQ(std::memcmp(bits + 12 * s + 4 * x, expected, 4), 0) << s << "," << x;
            }
    }
    {
        Locked l(BitmapToPackedDib(bitmap, 0, 24, nullptr, DIB_RGB_COLORS));
        ASSERT_NE(l.bytes, nullptr);
        // A lower bound only: the block may be larger than the header and rows need.
        EXPECT_GE(FxGlobalSize(l.handle), 40u + 2 * 12u);  // rows of 9 bytes padded to 12
        const uint8_t expected[3] = {99, 22, 21};          // stored row 0, x = 2: (21, 22, 99)
        EXPECT_EQ(std::memcmp(l.bytes + 40 + 6, expected, 3), 0);
    }
    EXPECT_EQ(BitmapToPackedDib(nullptr, 0, 32, nullptr, 0), nullptr);
    DeleteObject(bitmap);
}

TEST(DibBuffer, BitmapResourceLoadsAt32Bits)
{
    const int gdiObjects = GdiLiveObjectCount(0);
    DibBuffer banner(5001, 32);
    // Checked while the buffer is still alive: it holds a memory block and keeps no GDI object.
    EXPECT_EQ(GdiLiveObjectCount(0), gdiObjects);  // the loaded bitmap and the reading DC are gone
    ASSERT_NE(banner.GetBits(), nullptr);
    // 20 rows of 230 pixels.
    EXPECT_EQ(banner.rect, (Rect{0, 0, 20, 230}));
    EXPECT_EQ(banner.header->biBitCount, 32);
    // An unknown resource number gives the same empty object as a failed allocation.
    DibBuffer missing(4999, 32);
    EXPECT_EQ(missing.handle, nullptr);
    EXPECT_EQ(missing.GetBits(), nullptr);
}
