#include <gtest/gtest.h>

#include <vector>

#include "global_memory.h"
#include "image/dib_buffer.h"
#include "image/tqx_world.h"
#include "mapper_test_support.h"
#include "message_box.h"

using namespace mapper_test;

namespace {

// Picture pixel (x, y), y = 0 the top row.
ArgbPixel Picture(int x, int y)
{
    return ArgbPixel(255, static_cast<uint8_t>(10 * x), static_cast<uint8_t>(10 * y), 7);
}

// A 32-bit bitmap holding Picture upright (its stored row 0 is the bottom row).
void WritePicture(DibBuffer& dib, int width, int height, ArgbPixel (*picture)(int, int))
{
    std::vector<ArgbPixel> row(width);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) row[x] = picture(x, y);
        dib.WriteRow(static_cast<int16_t>(height - 1 - y), row.data(), static_cast<int16_t>(width));
    }
}

ArgbPixel Checker(int x, int y)
{
    return (x + y) % 2 ? ArgbPixel(255, 200, 0, 0) : ArgbPixel(255, 0, 0, 100);
}
ArgbPixel Flat(int, int) { return ArgbPixel(255, 60, 120, 180); }

}  // namespace

TEST(ReadDib, SameSizeCopiesRowsUprightInEitherStorageOrder)
{
    DibBuffer dib(Rect{0, 0, 3, 4}, 32);
    WritePicture(dib, 4, 3, Picture);
    ScriptedServices services;
    TQXWorld owned;  // bottom-up
    MakeWorld(owned, 4, 3, ClearPixel);
    owned.ReadDib(&services, dib);
    std::vector<ArgbPixel> bytes(4 * 3);
    TQXWorld wrapped;  // top-down
    wrapped.Wrap(4, 3, 16, reinterpret_cast<uint8_t*>(bytes.data()), 0);
    wrapped.ReadDib(&services, dib);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(At(owned, x, y), Picture(x, y));
            EXPECT_EQ(At(wrapped, x, y), Picture(x, y));
        }
    EXPECT_EQ(services.lastError, 0);
    EXPECT_EQ(services.progressCalls, 0);  // no mapping
}

TEST(ReadDib, SmallerBitmapIsScaledUpAtTheServicesQuality)
{
    DibBuffer flat(Rect{0, 0, 10, 10}, 32);
    WritePicture(flat, 10, 10, Flat);
    DibBuffer checker(Rect{0, 0, 10, 10}, 32);
    WritePicture(checker, 10, 10, Checker);
    for (int quality : {1, 2}) {
        ScriptedServices services;
        services.quality = quality;
        TQXWorld world;
        MakeWorld(world, 20, 20, WhitePixel);
        world.ReadDib(&services, flat);
        EXPECT_EQ(Pixels(world), std::vector<ArgbPixel>(400, Flat(0, 0))) << quality;
        EXPECT_EQ(services.progressCalls, 20);  // one band per row, no pool
    }
    // Nearest: every bitmap pixel becomes a 2 x 2 block.
    ScriptedServices services;
    services.quality = 1;
    TQXWorld world;
    MakeWorld(world, 20, 20, WhitePixel);
    world.ReadDib(&services, checker);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(At(world, x, y), Checker(x / 2, y / 2)) << x << " " << y;
}

TEST(ReadDib, FailedTemporaryReportsOutOfMemoryAndLeavesTheWorldClear)
{
    DibBuffer dib(Rect{0, 0, 10, 10}, 32);
    WritePicture(dib, 10, 10, Flat);
    ScriptedServices services;
    TQXWorld world;
    MakeWorld(world, 20, 20, WhitePixel);
    FxRecordAlerts(true);
    FxGlobalFailNthAllocation(1);  // the temporary world's bitmap block
    world.ReadDib(&services, dib);
    FxGlobalResetFailures();
    const std::vector<AlertRecord> alerts = FxTakeRecordedAlerts();
    FxRecordAlerts(false);
    EXPECT_EQ(services.lastError, -108);
    bool shown = false;
    for (const AlertRecord& a : alerts)
        shown = shown || a.text.find("Memory Allocation Failure!") != std::string::npos;
    EXPECT_TRUE(shown);
    EXPECT_EQ(Pixels(world), std::vector<ArgbPixel>(400, ClearPixel));
}

TEST(ReadDib, LargeBitmapIntoTwoByTwoAveragesEachQuarterExactly)
{
    // Every world pixel's footprint is 500 x 500 bitmap pixels: 250,000 pixels, far beyond what
    // 32-bit channel sums or areas hold.
    DibBuffer dib(Rect{0, 0, 1000, 1000}, 32);
    WritePicture(dib, 1000, 1000, BusyPicture);
    ScriptedServices services;
    services.quality = 2;
    TQXWorld world;
    MakeWorld(world, 2, 2, WhitePixel);
    world.ReadDib(&services, dib);
    EXPECT_EQ(services.lastError, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(At(world, x, y), ExpectedBoxMean(BusyPicture, 500 * x, 500 * y, 500, 500))
                << x << " " << y;
}

TEST(ReadDib, ReshapedBitmapAwayFromTheOriginIsReadWhole)
{
    // A 4 x 4 bitmap whose rect starts at (10, 10): its picture is read from its first row and
    // column whatever the rect's position, at the world's size or scaled up.
    struct Case
    {
        int size, scale;
    };
    for (const Case c : {Case{4, 1}, Case{8, 2}}) {
        SCOPED_TRACE(c.size);
        DibBuffer dib(Rect{0, 0, 4, 4}, 32);
        ASSERT_TRUE(dib.Reshape(Rect{10, 10, 14, 14}));
        WritePicture(dib, 4, 4, Checker);
        ScriptedServices services;
        services.quality = 1;
        TQXWorld world;
        MakeWorld(world, c.size, c.size, WhitePixel);
        world.ReadDib(&services, dib);
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x)
                EXPECT_EQ(At(world, x, y), Checker(x / c.scale, y / c.scale)) << x << " " << y;
    }
}
