/*
 * Tests TQXWorld, a view of 4-byte ARGB pixels that either wraps a caller's buffer or owns its
 * storage, together with row access, filling, copying, line drawing and compositing. Fixed cases
 * build a world, run one operation and compare pixels through RowAt or straight from the raw
 * bytes, so that mistakes in row order show up. Image row 0 is the top row, whichever way the rows
 * are stored. The leak tests compare allocation counters with values read at their start, and the
 * failure switches they turn on must be reset before later allocations. Two seeded random sweeps
 * at the end check fills, copies and lines against independent calculations.
 */
#include "image/tqx_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "global_memory.h"
#include "image/dib_buffer.h"
#include "image/pixel_math.h"
#include "memory_exception.h"

namespace {

// A caller-owned picture: width x height pixels, rows of rowBytes bytes (padding after each row
// filled with 0xEE). Stored row s holds pixels (s, x, 0, 7) so a test can tell which stored row and
// column it reads.
struct HostBuffer
{
    // rowBytes must be at least 4 x width, because Set writes pixels at 4-byte steps within a row
    // and the last row has nothing after it.
    int width, height, rowBytes;
    std::vector<uint8_t> bytes;
    HostBuffer(int w, int h, int rb) : width(w), height(h), rowBytes(rb), bytes(size_t(rb) * h, 0xEE)
    {
        for (int s = 0; s < h; ++s)
            for (int x = 0; x < w; ++x) Set(s, x, ArgbPixel(uint8_t(s), uint8_t(x), 0, 7));
    }
    // Counts rows in memory order, not image order: for a bottom-up view of h rows, image row y is
    // Stored(h - 1 - y).
    uint8_t* Stored(int s) { return bytes.data() + size_t(s) * rowBytes; }
    ArgbPixel Get(int s, int x) const
    {
        ArgbPixel p;
        std::memcpy(static_cast<void*>(&p), bytes.data() + size_t(s) * rowBytes + 4 * x, 4);
        return p;
    }
    void Set(int s, int x, ArgbPixel p) { std::memcpy(Stored(s) + 4 * x, &p, 4); }
};

}  // namespace

TEST(RowAt, TopDownWalksForwardBottomUpBackwards)
{
    HostBuffer buf(3, 4, 16);
    // Both worlds view the same bytes, so the differences below come from the sign of the height
    // alone.
    TQXWorld down, up;
    ASSERT_EQ(down.Wrap(3, 4, 16, buf.bytes.data(), 0), 1);
    ASSERT_EQ(up.Wrap(3, -4, 16, buf.bytes.data(), 0), 1);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(reinterpret_cast<uint8_t*>(RowAt(down, y)), buf.Stored(y));
        EXPECT_EQ(reinterpret_cast<uint8_t*>(RowAt(up, y)), buf.Stored(3 - y));
    }
    EXPECT_EQ(RowStep(down), 16);
    EXPECT_EQ(RowStep(up), -16);

    // In the bottom-up world of 4 rows, image row 1 is stored row 4 - 1 - 1 = 2, and Next adds the
    // step of -16 to reach stored row 1.
    RowCursor c;
    up.GetRowCursor(c, 1);
    EXPECT_EQ(c.row, buf.Stored(2));
    EXPECT_EQ(c.step, -16);
    EXPECT_EQ(c.width, 3);
    c.Next();
    EXPECT_EQ(c.row, buf.Stored(1));
    down.GetRowCursor(c, 2);
    EXPECT_EQ(c.row, buf.Stored(2));
    EXPECT_EQ(c.step, 16);
}

// The cursor starts at base + row x step, and both factors may be negative. With 5 rows of 8
// bytes, (1 - 5) x -8 = 32, which is the offset of stored row 4.
TEST(RowCursor, InitWithNegatedStepAndOneMinusHeightLandsOnLastStoredRow)
{
    HostBuffer buf(2, 5, 8);
    RowCursor c;
    c.Init(buf.bytes.data(), -8, 2, 1 - 5);
    EXPECT_EQ(c.row, buf.Stored(4));
    EXPECT_EQ(c.step, -8);
    EXPECT_EQ(c.width, 2);
    c.Init(buf.bytes.data(), 8, 2, 0);
    EXPECT_EQ(c.row, buf.Stored(0));
    // HostBuffer stores the column number in red, so a red of 1 at index 1 shows that Pixels()
    // steps by whole pixels, not bytes.
    EXPECT_EQ(c.Pixels()[1].red, 1);
}

TEST(TQXWorld, WrapNegativeHeightIsBottomUpAndNullEmpties)
{
    std::vector<uint8_t> bytes(640 * 4 * 480);
    TQXWorld w;
    EXPECT_EQ(w.Wrap(640, -480, 2560, bytes.data(), 0), 1);
    EXPECT_EQ(w.height, 480);
    EXPECT_EQ(w.width, 640);
    EXPECT_EQ(w.bottomUp, 1);
    EXPECT_EQ(w.owns, 0);
    EXPECT_EQ(w.pixels, bytes.data());

    // A null buffer counts as success, not as a refusal: Wrap returns 1 but drops the earlier view
    // and its size.
    EXPECT_EQ(w.Wrap(640, 480, 2560, nullptr, 0), 1);
    EXPECT_EQ(w.pixels, nullptr);
    EXPECT_EQ(w.width, 0);
    EXPECT_EQ(w.height, 0);
    // The rectangle starts non-zero so that the check fails if GetBounds leaves it unwritten for
    // an empty world.
    Rect r{1, 2, 3, 4};
    EXPECT_EQ(w.GetBounds(r), (Rect{0, 0, 0, 0}));
}

// A row step has to fit a signed 16-bit value, at most 32767. 8191 pixels take 32764 bytes and
// pass, 8192 take 32768 and do not; selecting a field doubles the step, so 20000 passes only for
// the whole frame.
TEST(TQXWorld, WrapRefusesGeometryBeyondSixteenBitRowSteps)
{
    struct Case
    {
        int16_t width, height;
        int32_t rowBytes;
        int field;
        int expected;
        const char* why;
    };
    const Case cases[] = {
        {8191, 2, 32764, 0, 1, "the widest world that fits"},
        {8192, 2, 32768, 0, 0, "one pixel wider"},
        {100, 2, 32768, 0, 0, "padded row bytes of 32768"},
        {100, 2, 20000, 0, 1, "20000 row bytes for the whole frame"},
        {100, 2, 20000, 1, 0, "a field doubles 20000 to 40000"},
        {100, 2, 20000, 2, 0, "field 2 as well"},
        {100, 2, 399, 0, 0, "rows shorter than their pixels"},
        {-1, 2, 400, 0, 0, "negative width"},
        {0, 2, 0, 0, 1, "no columns"},
    };
    // These 64 bytes are far fewer than the accepted geometries describe, so the test depends on
    // Wrap working out pointers and sizes without touching pixels.
    std::vector<uint8_t> bytes(64);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TQXWorld w;
        HostBuffer other(1, 1, 4);
        // The world first views a valid 1 x 1 picture, so the checks after a refusal prove that
        // Wrap cleared it and not merely that it began empty.
        w.Wrap(1, 1, 4, other.bytes.data(), 0);
        EXPECT_EQ(w.Wrap(c.width, c.height, c.rowBytes, bytes.data(), c.field), c.expected);
        if (c.expected == 0) {
            EXPECT_EQ(w.pixels, nullptr);
            EXPECT_EQ(w.width, 0);
            EXPECT_EQ(w.height, 0);
        }
    }
    // FitsWorldLimits is called directly because values such as 32768 and 70000 cannot be passed
    // through Wrap's 16-bit parameters. A height of -32767 is accepted but -32768 is not, since
    // its magnitude, 32768, is above the 16-bit maximum.
    EXPECT_TRUE(FitsWorldLimits(8191, -32767, 32764, 0));
    EXPECT_FALSE(FitsWorldLimits(100, 32768, 400, 0));
    EXPECT_FALSE(FitsWorldLimits(100, -32768, 400, 0));
    EXPECT_FALSE(FitsWorldLimits(70000, 10, 280000, 0));
}

// Fields are picked by image row, not stored row. In a bottom-up frame of 480 rows, field 1
// therefore starts at stored row 479 and field 2 at 478.
TEST(TQXWorld, SelectFieldTakesEveryOtherImageRow)
{
    struct Case
    {
        int height;
        bool bottomUp;
        int field;
        int rows;
        int firstStored;
        const char* why;
    };
    const Case cases[] = {
        {480, false, 1, 240, 0, "field 1 of a top-down frame starts at row 0"},
        {480, false, 2, 240, 1, "field 2 starts at row 1"},
        {481, false, 1, 240, 0, "an odd height also gives 240"},
        {480, true, 1, 240, 479, "bottom-up field 1 is image row 0 (stored 479)"},
        {480, true, 2, 240, 478, "bottom-up field 2 is image row 1"},
        {480, false, 0, 480, 0, "field 0 is the whole frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        HostBuffer buf(2, c.height, 8);
        TQXWorld w;
        ASSERT_EQ(w.Wrap(2, int16_t(c.bottomUp ? -c.height : c.height), 8, buf.bytes.data(), c.field), 1);
        EXPECT_EQ(w.height, c.rows);
        // Skipping every other row doubles the distance between rows, from 8 to 16 bytes; field 0
        // keeps the frame's own step.
        EXPECT_EQ(w.rowBytes, c.field == 0 ? 8 : 16);
        EXPECT_EQ(reinterpret_cast<uint8_t*>(RowAt(w, 0)), buf.Stored(c.firstStored));
        // The odd height is left out of this walk; for 481 rows only the row count, the step and
        // the first row are checked.
        if (c.field != 0 && c.height % 2 == 0) {
            // Image rows of the field are frame rows field - 1, field + 1, ... in either order.
            for (int y = 0; y < w.height; ++y) {
                // For field 2 and y = 3 the frame row is 2 x 3 + 1 = 7, which a bottom-up frame of
                // 480 rows stores at 480 - 1 - 7 = 472.
                const int frameRow = 2 * y + (c.field - 1);
                const int stored = c.bottomUp ? c.height - 1 - frameRow : frameRow;
                ASSERT_EQ(reinterpret_cast<uint8_t*>(RowAt(w, y)), buf.Stored(stored)) << y;
            }
        }
    }
}

TEST(TQXWorld, OwnedStorageIsBottomUpWithUnpaddedRows)
{
    const int before = FxGlobalLiveBlocks();
    {
        // Rect lists top, left, bottom, right, so this is 3 rows of 5 columns, and an unpadded row
        // takes 5 x 4 = 20 bytes.
        TQXWorld w(Rect{0, 0, 3, 5});
        ASSERT_NE(w.pixels, nullptr);
        EXPECT_EQ(w.owns, 1);
        EXPECT_EQ(w.bottomUp, 1);
        EXPECT_EQ(w.width, 5);
        EXPECT_EQ(w.height, 3);
        EXPECT_EQ(w.rowBytes, 20);
        ASSERT_NE(w.storage, nullptr);
        EXPECT_EQ(w.pixels, w.storage->GetBits());
        // Image row 0 is the last of the 3 stored rows, (3 - 1) x 20 = 40 bytes into the pixels.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(RowAt(w, 0)), w.pixels + 2 * 20);
        EXPECT_EQ(FxGlobalLiveBlocks(), before + 1);
        Rect b;
        EXPECT_EQ(w.GetBounds(b), (Rect{0, 0, 3, 5}));
    }
    // The world went out of scope at the brace above, so its destructor must have given back the
    // one global block.
    EXPECT_EQ(FxGlobalLiveBlocks(), before);
}

// A refused Allocate returns false before giving up the current picture. Callers can go on using
// the old one, unlike after a refused Resize or a failed storage object.
TEST(TQXWorld, AllocateRefusesEmptyAndTooWideRectsLeavingTheWorldAsItWas)
{
    TQXWorld w(Rect{0, 0, 2, 2});
    uint8_t* const pixels = w.pixels;
    // In turn: right (4) lies left of left (5), top equals bottom, and 8192 columns are one more
    // than a world can hold.
    const Rect refused[] = {{0, 5, 10, 4}, {3, 0, 3, 10}, {0, 0, 1, 8192}};
    for (const Rect& r : refused) {
        EXPECT_FALSE(w.Allocate(r));
        EXPECT_EQ(w.pixels, pixels);
        EXPECT_EQ(w.width, 2);
    }
    TQXWorld empty(Rect{0, 0, 0, 10});
    EXPECT_EQ(empty.pixels, nullptr);
    EXPECT_EQ(empty.storage, nullptr);
}

// Two allocations are involved, the storage object and its pixel block. When only the block fails,
// Allocate still returns true and the world owns a storage object without pixels, so callers must
// look at pixels or the size and not just the result.
TEST(TQXWorld, AllocateWithoutMemoryBlockOwnsEmptyStorageAndReallocatingFreesIt)
{
    const int objects = FxAllocLiveBlocks();
    const int blocks = FxGlobalLiveBlocks();
    {
        TQXWorld w;
        FxGlobalFailAllocations(true);
        EXPECT_TRUE(w.Allocate(Rect{0, 0, 4, 4}));
        // Allocations are allowed again here because the second Allocate below needs a real pixel
        // block.
        FxGlobalResetFailures();
        EXPECT_EQ(w.owns, 1);
        EXPECT_NE(w.storage, nullptr);
        EXPECT_EQ(w.pixels, nullptr);
        EXPECT_EQ(w.width, 0);
        EXPECT_EQ(w.height, 0);
        Rect b{1, 1, 1, 1};
        EXPECT_EQ(w.GetBounds(b), (Rect{}));
        w.FillRect(Rect{0, 0, 4, 4}, WhitePixel);  // nothing to fill, no crash

        // The empty storage object must not leak when the world is allocated again.
        EXPECT_TRUE(w.Allocate(Rect{0, 0, 4, 4}));
        EXPECT_NE(w.pixels, nullptr);
        // One object more than at the start means the empty storage object was released; if it had
        // leaked, the count would be two higher.
        EXPECT_EQ(FxAllocLiveBlocks(), objects + 1);
    }
    EXPECT_EQ(FxAllocLiveBlocks(), objects);
    EXPECT_EQ(FxGlobalLiveBlocks(), blocks);
}

// If the storage object itself cannot be created, Allocate throws. By then the old storage is
// already released, so the world must be left empty and not pointing at freed pixels.
TEST(TQXWorld, StorageObjectFailureRaisesWithTheOldStorageFreed)
{
    const int objects = FxAllocLiveBlocks();
    TQXWorld w(Rect{0, 0, 2, 2});
    FxAllocFailAll(true);
    EXPECT_THROW(w.Allocate(Rect{0, 0, 3, 3}), CMemoryException);
    // The reset comes before the checks so that nothing after this line runs with allocations
    // failing.
    FxAllocResetFailures();
    EXPECT_EQ(w.pixels, nullptr);
    EXPECT_EQ(w.storage, nullptr);
    EXPECT_EQ(FxAllocLiveBlocks(), objects);
}

TEST(TQXWorld, FreeZeroesEveryField)
{
    TQXWorld w(Rect{0, 0, 2, 3});
    w.Free();
    EXPECT_EQ(w.storage, nullptr);
    EXPECT_EQ(w.pixels, nullptr);
    EXPECT_EQ(w.rowBytes, 0);
    EXPECT_EQ(w.owns, 0);
    EXPECT_EQ(w.bottomUp, 0);
    EXPECT_EQ(w.width, 0);
    EXPECT_EQ(w.height, 0);
}

// Copy construction and Assign share the owner's storage pointer but set owns to 0. A view is
// therefore valid only while the owner keeps its storage.
TEST(TQXWorld, CopiesAreViewsThatOwnNothing)
{
    const int objects = FxAllocLiveBlocks();
    TQXWorld owner(Rect{0, 0, 2, 3});
    {
        TQXWorld copy(owner);
        EXPECT_EQ(copy.owns, 0);
        EXPECT_EQ(copy.storage, owner.storage);
        EXPECT_EQ(copy.pixels, owner.pixels);
        EXPECT_EQ(copy.bottomUp, 1);
        TQXWorld assigned;
        assigned.Assign(owner);
        EXPECT_EQ(assigned.owns, 0);
        EXPECT_EQ(assigned.rowBytes, 12);
    }
    EXPECT_NE(owner.pixels, nullptr);
    EXPECT_EQ(FxAllocLiveBlocks(), objects + 1);

    owner.FillRect(Rect{0, 0, 2, 3}, RedPixel);
    owner.Assign(owner);  // must not free the picture it is asked to view
    ASSERT_NE(owner.pixels, nullptr);
    EXPECT_EQ(owner.owns, 1);
    // Reading back a filled pixel shows that the memory itself survived the self-assignment, not
    // just the pointer.
    EXPECT_EQ(RowAt(owner, 1)[2], RedPixel);
}

// Resize compares the pixels needed with those already held and reshapes in place when they fit.
// Any RowAt pointer or row step taken earlier must be fetched again, because the row length
// changes even when the storage stays.
TEST(TQXWorld, ResizeReusesStorageThatIsLargeEnough)
{
    TQXWorld w(Rect{0, 0, 20, 20});
    DibBuffer* const storage = w.storage;
    uint8_t* const pixels = w.pixels;

    EXPECT_TRUE(w.Resize(Rect{0, 0, 20, 20}));
    EXPECT_EQ(w.storage, storage);

    // Only the size of the rectangle matters, not its origin: 15 - 5 = 10 rows and 25 - 5 = 20
    // columns, 200 of the 400 pixels held, with rows of 20 x 4 = 80 bytes.
    EXPECT_TRUE(w.Resize(Rect{5, 5, 15, 25}));  // 10 rows of 20: fits 400 pixels
    EXPECT_EQ(w.storage, storage);
    EXPECT_EQ(w.pixels, pixels);
    EXPECT_EQ(w.width, 20);
    EXPECT_EQ(w.height, 10);
    EXPECT_EQ(w.rowBytes, 80);

    // 900 pixels exceed the 400 held, so this call cannot be met from the existing storage.
    EXPECT_TRUE(w.Resize(Rect{0, 0, 30, 30}));
    EXPECT_EQ(w.width, 30);
    EXPECT_EQ(w.height, 30);
    EXPECT_NE(w.pixels, nullptr);

    // An empty rectangle makes Resize return false and also drops the storage, whereas Allocate
    // keeps the old picture for the same kind of input.
    EXPECT_FALSE(w.Resize(Rect{0, 0, 0, 4}));
    EXPECT_EQ(w.pixels, nullptr);
    EXPECT_EQ(w.storage, nullptr);
}

TEST(TQXWorld, CopyToMapsImageRowsWhateverTheStorageOrder)
{
    // The same 3 x 4 picture stored both ways: image pixel (y, x) = (255, y, x, 1).
    HostBuffer downBuf(3, 4, 12), upBuf(3, 4, 12);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) {
            downBuf.Set(y, x, ArgbPixel(255, uint8_t(y), uint8_t(x), 1));
            // Image row y goes to stored row 3 - y, so the first image row ends up last in memory.
            upBuf.Set(3 - y, x, ArgbPixel(255, uint8_t(y), uint8_t(x), 1));
        }
    TQXWorld down, up;
    down.Wrap(3, 4, 12, downBuf.bytes.data(), 0);
    up.Wrap(3, -4, 12, upBuf.bytes.data(), 0);

    TQXWorld owned(Rect{0, 0, 4, 3});  // bottom-up
    TQXWorld viewDown;
    std::vector<uint8_t> outBytes(48, 0);
    viewDown.Wrap(3, 4, 12, outBytes.data(), 0);

    // Each copy crosses storage orders, top-down into bottom-up and then bottom-up into top-down,
    // so a plain copy of the whole block would turn the picture upside down.
    down.CopyTo(owned);
    up.CopyTo(viewDown);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x) {
            const ArgbPixel expected(255, uint8_t(y), uint8_t(x), 1);
            EXPECT_EQ(RowAt(owned, y)[x], expected);
            EXPECT_EQ(RowAt(viewDown, y)[x], expected);
        }
    // Rows are 3 x 4 = 12 bytes without padding, so the two top-down buffers can be compared
    // whole.
    EXPECT_EQ(outBytes, downBuf.bytes);
}

TEST(TQXWorld, CopyToCopiesOnlyTheCommonTopLeftArea)
{
    HostBuffer src(4, 2, 16);  // 4 wide, 2 high
    // Each 12-byte row holds 8 bytes of pixels and 4 of padding. The loop below runs to x = 2 so
    // that it covers this padding as well.
    HostBuffer dst(2, 3, 12);  // 2 wide (padded), 3 high
    // Replaces the constructor's pattern with one value, so that any byte written outside the
    // shared 2 x 2 area stands out.
    std::fill(dst.bytes.begin(), dst.bytes.end(), 0x55);
    TQXWorld from, to;
    from.Wrap(4, 2, 16, src.bytes.data(), 0);
    to.Wrap(2, 3, 12, dst.bytes.data(), 0);
    from.CopyTo(to);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const size_t at = size_t(y) * 12 + 4 * x;
            if (y < 2 && x < 2) {
                EXPECT_EQ(dst.Get(y, x), src.Get(y, x)) << y << "," << x;
            } else {
                for (int i = 0; i < 4; ++i)
                    EXPECT_EQ(dst.bytes[at + i], 0x55) << y << "," << x;  // untouched, also row padding
            }
        }
    TQXWorld empty;
    empty.CopyTo(to);  // no rows, no crash
    from.CopyTo(empty);
}

TEST(TQXWorld, FillRectFillsOnlyTheClippedInside)
{
    struct Case
    {
        Rect area;
        // The expected area after clipping to 4 rows and 5 columns, with bottom and right
        // exclusive. All zeros means that no pixel may change.
        int top, left, bottom, right;
        const char* why;
    };
    const Case cases[] = {
        {{-2, -3, 2, 2}, 0, 0, 2, 2, "partly above and left"},
        {{1, 3, 9, 9}, 1, 3, 4, 5, "partly below and right"},
        {{5, 0, 9, 5}, 0, 0, 0, 0, "wholly below"},
        {{0, 3, 4, 3}, 0, 0, 0, 0, "right equal to left"},
        {{0, 4, 4, 1}, 0, 0, 0, 0, "right left of left"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TQXWorld w(Rect{0, 0, 4, 5});
        w.FillRect(Rect{0, 0, 4, 5}, ClearPixel);
        w.FillRect(c.area, GreenPixel);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const bool inside = y >= c.top && y < c.bottom && x >= c.left && x < c.right;
                EXPECT_EQ(RowAt(w, y)[x], inside ? GreenPixel : ClearPixel) << y << "," << x;
            }
    }
    TQXWorld empty;
    empty.FillRect(Rect{0, 0, 4, 4}, WhitePixel);
}

namespace {

// Lists the white pixels as (y, x) in image row order, left to right within a row, so the result
// is already sorted.
std::vector<std::pair<int, int>> SetPixels(TQXWorld& w)
{
    std::vector<std::pair<int, int>> set;
    for (int y = 0; y < w.height; ++y)
        for (int x = 0; x < w.width; ++x)
            if (RowAt(w, y)[x] == WhitePixel) set.emplace_back(y, x);
    return set;
}

}  // namespace

TEST(TQXWorld, DrawLineSetsBothEndsAndSkipsOutsidePixels)
{
    using Pixels = std::vector<std::pair<int, int>>;
    struct Case
    {
        // WorldPoint holds y first, then x, as the expected pairs do. In the last case x runs from
        // -20000 to 20000, a difference of 40000 that a signed 16-bit value cannot hold.
        WorldPoint from, to;
        Pixels expected;
        const char* why;
    };
    const Case cases[] = {
        {{2, 3}, {2, 3}, {{2, 3}}, "a point to itself"},
        {{3, -5}, {3, 5}, {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}}, "clipped on the left"},
        // x-major, dx 4, dy 2, worked by hand: err 0, then y steps at x = 1 and x = 3.
        {{0, 0}, {2, 4}, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}, "x-major slope 1/2"},
        {{4, 1}, {0, 1}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, "vertical, upwards"},
        {{0, 0}, {2, 2}, {{0, 0}, {1, 1}, {2, 2}}, "diagonal goes the y-major way"},
        {{0, -20000},
         {0, 20000},
         {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}},
         "a difference above 16383 does not overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TQXWorld w(Rect{0, 0, 6, 8});
        w.FillRect(Rect{0, 0, 6, 8}, BlackPixel);
        w.DrawLine(c.from, c.to, WhitePixel);
        Pixels got = SetPixels(w);
        Pixels want = c.expected;
        // SetPixels returns row order, so the expected list is sorted to match; the order in which
        // DrawLine visits pixels is not tested.
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

TEST(TQXWorld, SetAlphaAndShowChannel)
{
    TQXWorld w(Rect{0, 0, 1, 2});
    RowAt(w, 0)[0] = ArgbPixel(10, 20, 30, 40);
    RowAt(w, 0)[1] = ArgbPixel(50, 60, 70, 80);

    struct Case
    {
        int16_t channel;
        ArgbPixel first;
        const char* why;
    };
    const Case cases[] = {
        {1, {10, 20, 20, 20}, "red as grey"},
        {2, {10, 30, 30, 30}, "green as grey"},
        {3, {10, 40, 40, 40}, "blue as grey"},
        {4, {10, 10, 10, 10}, "alpha as grey"},
        {0, {10, 20, 30, 40}, "channel 0 does nothing"},
        {5, {10, 20, 30, 40}, "channel 5 changes nothing"},
        {-1, {10, 20, 30, 40}, "channel -1 changes nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // ShowChannel overwrites the colours in place, so each case works on a fresh copy of the
        // picture.
        TQXWorld copy(Rect{0, 0, 1, 2});
        w.CopyTo(copy);
        copy.ShowChannel(c.channel);
        EXPECT_EQ(RowAt(copy, 0)[0], c.first);
    }
    w.ShowChannel(4);
    EXPECT_EQ(RowAt(w, 0)[1], ArgbPixel(50, 50, 50, 50));

    // The colours are already grey from ShowChannel(4) above; SetAlpha must replace the alpha
    // alone and leave 10 and 50 in the other channels.
    w.SetAlpha(7);
    EXPECT_EQ(RowAt(w, 0)[0], ArgbPixel(7, 10, 10, 10));
    EXPECT_EQ(RowAt(w, 0)[1], ArgbPixel(7, 50, 50, 50));
}

TEST(TQXWorld, CompositeCenteredOfLargerStampUsesItsMiddle)
{
    // Stamp alpha encodes its own position: 20 x row + column + 1.
    TQXWorld stamp(Rect{0, 0, 10, 10});
    // The largest value is 20 x 9 + 9 + 1 = 190, so each position gets its own alpha without
    // overflowing a byte.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) RowAt(stamp, y)[x] = ArgbPixel(uint8_t(20 * y + x + 1), 0, 0, 0);
    TQXWorld dest(Rect{0, 0, 5, 5});
    dest.FillRect(Rect{0, 0, 5, 5}, ClearPixel);
    const ArgbPixel colour(255, 9, 8, 7);
    // The integer division -5 / 2 truncates towards zero; rounding down would give -3 and shift
    // the whole result by one pixel.
    stamp.CompositeCentered(dest, nullptr, colour);
    // left = top = (5 - 10) / 2 = -2: destination (y, x) takes stamp (y + 2, x + 2). Destination
    // alpha 0 takes (A, colour) with A = (255 x c) >> 8.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            // Destination (0, 0) reads stamp (2, 2), where c = 43, and so gets alpha (255 x 43) >>
            // 8 = 42.
            const int c = 20 * (y + 2) + (x + 2) + 1;
            EXPECT_EQ(RowAt(dest, y)[x], ArgbPixel(uint8_t((255 * c) >> 8), 9, 8, 7)) << y << "," << x;
        }
}

// A is the colour's alpha scaled by coverage, and t is the destination alpha scaled by 255 - A.
// Over a translucent destination the new alpha is A + t and each channel is (colour x A +
// destination x t) / (A + t), rounded down.
TEST(TQXWorld, CompositeCenteredBlendCases)
{
    struct Case
    {
        uint8_t stampAlpha;
        ArgbPixel colour, dest, expected;
        const char* why;
    };
    // Stamp alpha 255 takes the colour's alpha unscaled: in the third case (100 x 255) >> 8 would
    // give 99, but 100 is expected.
    const Case cases[] = {
        {0, {255, 200, 100, 0}, {90, 1, 2, 3}, {90, 1, 2, 3}, "no coverage leaves the pixel"},
        {255, {255, 200, 100, 0}, {90, 1, 2, 3}, {255, 200, 100, 0}, "full coverage replaces"},
        {255,
         {100, 200, 100, 0},
         {0, 1, 2, 3},
         {100, 200, 100, 0},
         "over transparent: colour with its alpha"},
        // A = (255 x 128) >> 8 = 127; red 0 + (200 x 127 >> 8) = 99; green 200 + (-100 x 127 >> 8)
        // = 200 - 50 (arithmetic shift); blue 50 + (-50 x 127 >> 8) = 50 - 25.
        {128, {255, 200, 100, 0}, {255, 0, 200, 50}, {255, 99, 150, 25}, "over opaque"},
        // A = 127, t = (100 x 128) >> 8 = 50, alpha 177; red 25400 / 177 = 143, green
        // (12700 + 50 x 10) / 177 = 74, blue (0 + 50 x 200) / 177 = 56.
        {128, {255, 200, 100, 0}, {100, 0, 10, 200}, {177, 143, 74, 56}, "over translucent"},
        {128, {0, 200, 100, 0}, {100, 0, 10, 200}, {100, 0, 10, 200}, "transparent colour does nothing"},
        // The destination keeps (255 - A) of its alpha, not (256 - A): A = 128 (full coverage),
        // t = (128 x 127) >> 8 = 63 (not 64), alpha 191; red 32640 / 191 = 170, green (63 x 255)
        // / 191 = 84 (85 with 64 / 192), blue 17190 / 191 = 90.
        {255, {128, 255, 0, 90}, {128, 0, 255, 90}, {191, 170, 84, 90}, "translucent: 255 - A"},
        // A = (255 x 200) >> 8 = 199, t = (254 x 56) >> 8 = 55 (56 with 256 - A = 57), alpha 254
        // (255 with 256 - A); red 11000 / 254 = 43, green 100, blue 39800 / 254 = 156.
        {200, {255, 0, 100, 200}, {254, 200, 100, 0}, {254, 43, 100, 156}, "nearly opaque: 255 - A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TQXWorld stamp(Rect{0, 0, 1, 1});
        // Only the stamp's alpha carries coverage; its colour channels are zero and must not reach
        // the result.
        RowAt(stamp, 0)[0] = ArgbPixel(c.stampAlpha, 0, 0, 0);
        TQXWorld dest(Rect{0, 0, 1, 1});
        RowAt(dest, 0)[0] = c.dest;
        stamp.CompositeCentered(dest, nullptr, c.colour);
        EXPECT_EQ(RowAt(dest, 0)[0], c.expected);
    }
}

// The modulator's alpha multiplies the stamp's before blending. Destination pixels beyond the
// modulator's size stay unchanged, as the second row shows, so a small modulator also acts as a
// clip.
TEST(TQXWorld, CompositeCenteredModulatorScalesCoverageAndIsNeverReadPastItsSize)
{
    TQXWorld stamp(Rect{0, 0, 2, 2});
    stamp.FillRect(Rect{0, 0, 2, 2}, ArgbPixel(200, 0, 0, 0));
    TQXWorld dest(Rect{0, 0, 2, 2});
    dest.FillRect(Rect{0, 0, 2, 2}, ClearPixel);
    TQXWorld mod(Rect{0, 0, 1, 2});  // one row only: smaller than the destination
    RowAt(mod, 0)[0] = ArgbPixel(128, 0, 0, 0);
    RowAt(mod, 0)[1] = ArgbPixel(255, 0, 0, 0);
    stamp.CompositeCentered(dest, &mod, ArgbPixel(255, 1, 2, 3));
    // c = (200 x 128) >> 8 = 100, A = (255 x 100) >> 8 = 99; c = (200 x 255) >> 8 = 199, A = 198.
    EXPECT_EQ(RowAt(dest, 0)[0], ArgbPixel(99, 1, 2, 3));
    EXPECT_EQ(RowAt(dest, 0)[1], ArgbPixel(198, 1, 2, 3));
    EXPECT_EQ(RowAt(dest, 1)[0], ClearPixel);
    EXPECT_EQ(RowAt(dest, 1)[1], ClearPixel);
}

// Opaque black has only its alpha non-zero, so the value 255 places alpha in the low byte. White
// and clear would read the same in any byte order and fix only the channel values.
TEST(SharedPixels, WordLayoutHasAlphaInTheLowByte)
{
    EXPECT_EQ(PixelWord(BlackPixel), 255u);
    EXPECT_EQ(PixelWord(WhitePixel), 0xFFFFFFFFu);
    EXPECT_EQ(PixelWord(ClearPixel), 0u);
    // A default-constructed pixel is opaque black, not transparent.
    EXPECT_EQ(PixelWord(ArgbPixel()), 255u);
    EXPECT_EQ(CrimsonPixel, ArgbPixel(255, 214, 49, 66));
    EXPECT_EQ(InkPixel, ArgbPixel(255, 16, 33, 41));
    EXPECT_EQ(Grey165Pixel, ArgbPixel(255, 165, 165, 165));
    EXPECT_EQ(Grey66Pixel, ArgbPixel(255, 66, 66, 66));
}

namespace {

// Seed and count from the environment, so a failing sweep replays.
unsigned SweepSeed()
{
    const char* s = std::getenv("FX_SWEEP_SEED");
    return s != nullptr ? unsigned(std::strtoul(s, nullptr, 10)) : 20261226u;
}
// A count of 0, or text that atoi cannot read as a number, makes the sweep loops run no
// iterations.
int SweepCount(int fallback)
{
    const char* s = std::getenv("FX_SWEEP_COUNT");
    return s != nullptr ? std::atoi(s) : fallback;
}

// A world of random size and storage order over its own bytes, with rows padded by 0..2 pixels.
struct SweepWorld
{
    // The world points into this vector, so it must not be resized once Wrap has been called.
    std::vector<uint8_t> bytes;
    TQXWorld world;
    SweepWorld(std::mt19937& rng, int maxSide)
    {
        // Both sides range from 1 to maxSide, so a sweep world is never empty.
        const int w = 1 + int(rng() % unsigned(maxSide)), h = 1 + int(rng() % unsigned(maxSide));
        const int rowBytes = 4 * (w + int(rng() % 3u));
        bytes.assign(size_t(rowBytes) * h, 0);
        for (auto& b : bytes) b = uint8_t(rng());
        // The sign of the height picks the storage order at random, since Wrap takes a negative
        // height as bottom-up.
        world.Wrap(int16_t(w), int16_t(rng() % 2u ? -h : h), rowBytes, bytes.data(), 0);
    }
    // Image pixel (y, x), found without RowAt.
    ArgbPixel At(int y, int x) const
    {
        // Repeats the row mapping by hand so that a mistake in RowAt cannot hide itself in the
        // comparison.
        const int stored = world.bottomUp ? world.height - 1 - y : y;
        ArgbPixel p;
        std::memcpy(static_cast<void*>(&p), bytes.data() + size_t(stored) * world.rowBytes + 4 * x, 4);
        return p;
    }
};

}  // namespace

TEST(TQXWorldSweep, FillRectAndCopyToMatchAPlainModelInEitherStorageOrder)
{
    std::mt19937 rng(SweepSeed());
    const int count = SweepCount(300);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        SweepWorld a(rng, 24), b(rng, 24);
        // The copy is checked against these saved bytes, since pixels of b outside the shared area
        // must keep their old values.
        const std::vector<uint8_t> bBefore = b.bytes;
        // Reference of a's picture after a fill, by image coordinates.
        const auto coord = [&] { return int16_t(int(rng() % 80u) - 30); };
        // Coordinates run from -30 to 49 while sides are at most 24, so areas may be inside,
        // partly or wholly outside, or reversed. Braces evaluate their elements left to right, so
        // a seed always gives the same rectangle.
        const Rect area{coord(), coord(), coord(), coord()};
        std::vector<ArgbPixel> model;
        for (int y = 0; y < a.world.height; ++y)
            for (int x = 0; x < a.world.width; ++x) {
                const bool inside = y >= area.top && y < area.bottom && x >= area.left && x < area.right;
                model.push_back(inside ? OrangePixel : a.At(y, x));
            }
        a.world.FillRect(area, OrangePixel);
        for (int y = 0; y < a.world.height; ++y)
            for (int x = 0; x < a.world.width; ++x)
                ASSERT_EQ(a.At(y, x), model[size_t(y) * a.world.width + x]) << y << "," << x;

        // a now holds the filled picture, so the comparison below reads its current pixels and not
        // those from before the fill.
        a.world.CopyTo(b.world);
        const int n = std::min(a.world.width, b.world.width), rows = std::min(a.world.height, b.world.height);
        for (int y = 0; y < b.world.height; ++y)
            for (int x = 0; x < b.world.width; ++x) {
                const int stored = b.world.bottomUp ? b.world.height - 1 - y : y;
                ArgbPixel before;
                std::memcpy(static_cast<void*>(&before),
                            bBefore.data() + size_t(stored) * b.world.rowBytes + 4 * x, 4);
                ASSERT_EQ(b.At(y, x), (y < rows && x < n) ? a.At(y, x) : before) << y << "," << x;
            }
    }
}

TEST(TQXWorldSweep, DrawLineIsAConnectedPathBetweenItsEnds)
{
    // The seed is shifted by one so that this sweep does not repeat the random sequence of the
    // other.
    std::mt19937 rng(SweepSeed() + 1);
    const int count = SweepCount(300);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        TQXWorld w(Rect{0, 0, 40, 40});
        w.FillRect(Rect{0, 0, 40, 40}, BlackPixel);
        // Both ends stay within 0 to 39, so nothing is clipped and the exact pixel count below
        // holds.
        const auto c = [&] { return int16_t(rng() % 40u); };
        const WorldPoint from{c(), c()}, to{c(), c()};
        w.DrawLine(from, to, WhitePixel);
        const auto set = SetPixels(w);
        const int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
        ASSERT_EQ(int(set.size()), steps + 1);  // one pixel per step of the major axis
        EXPECT_EQ(RowAt(w, from.y)[from.x], WhitePixel);
        EXPECT_EQ(RowAt(w, to.y)[to.x], WhitePixel);
        // Every set pixel lies within half a pixel of the ideal line, measured across the major axis.
        for (auto [y, x] : set) {
            const double dx = to.x - from.x, dy = to.y - from.y;
            // A single point has no direction, and both divisions below would have a zero divisor.
            if (steps == 0) continue;
            // The divisor is the larger of the two differences, so it is not zero once steps is
            // above 0.
            const double err = std::abs(dx) >= std::abs(dy) ? std::abs(from.y + dy * (x - from.x) / dx - y)
                                                            : std::abs(from.x + dx * (y - from.y) / dy - x);
            // Exact ties do occur: a line with slope 1/2 passes y = 0.5 at x = 1, half a pixel
            // from either row. The small extra allowance absorbs floating-point rounding there.
            EXPECT_LE(err, 0.5 + 1e-9) << y << "," << x;
        }
    }
}
