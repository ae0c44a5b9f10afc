#include "image/mapper_pixels.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/polygon_mapper.h"
#include "image/surface_lighting.h"
#include "mapper_test_support.h"

using namespace mapper_test;

namespace {

// A mapper over a source and a job writing into a one-row destination.
struct WriterFixture
{
    TQXWorld source;
    QuadMapper mapper;
    QuadMapJob job;
    std::vector<ArgbPixel> row = std::vector<ArgbPixel>(8, ArgbPixel(255, 10, 20, 30));
    std::vector<ArgbPixel> mask = std::vector<ArgbPixel>(8, ArgbPixel(128, 0, 0, 0));

    explicit WriterFixture(int width = 8, int height = 8)
    {
        MakeWorld(source, width, height, BlackPixel);
        FillRandom(source, 3, false);
        mapper.source = &source;
        mapper.sourceWidth = static_cast<int16_t>(width);
        mapper.sourceHeight = static_cast<int16_t>(height);
        mapper.sourceWidthFixed = width << 16;
        mapper.sourceHeightFixed = height << 16;
        source.GetRowCursor(mapper.sourceRow0, 0);
        mapper.destRight = 8;
        job.mapper = &mapper;
        job.destRow = row.data();
    }
};

}  // namespace

TEST(MapperPixels, FootprintOnOneSourcePixelGivesItsChannels)
{
    TQXWorld source;
    MakeWorld(source, 8, 8, BlackPixel);
    RowAt(source, 5)[3] = ArgbPixel(255, 200, 0, 17);
    RowCursor row0;
    source.GetRowCursor(row0, 0);
    // total 51200 for 200, area 65536, d 65280: (51200 << 8) / 65280 = 200; 255 gives 256 -> 255.
    ArgbPixel out;
    AverageSourceArea(out, row0, 3 << 16, 65536, 5 << 16, 65536);
    EXPECT_EQ(out, ArgbPixel(255, 200, 0, 17));
}

TEST(MapperPixels, TwoByTwoFootprintAveragesTheBlockByTheBoxRule)
{
    TQXWorld source;
    MakeWorld(source, 4, 4, WhitePixel);
    RowAt(source, 0)[0] = ArgbPixel(255, 10, 1, 0);
    RowAt(source, 0)[1] = ArgbPixel(255, 20, 2, 0);
    RowAt(source, 1)[0] = ArgbPixel(255, 30, 2, 0);
    RowAt(source, 1)[1] = ArgbPixel(255, 40, 2, 1);
    RowCursor row0;
    source.GetRowCursor(row0, 0);
    // total 256 x sum, area 262144, d 261120: 65536 x sum / 261120 -> 100: 25, 7: 1, 1: 0.
    ArgbPixel out;
    AverageSourceArea(out, row0, 0, 2 << 16, 0, 2 << 16);
    EXPECT_EQ(out, ArgbPixel(255, 25, 1, 0));
}

TEST(MapperPixels, SumSourceRowWeightsTheEndColumns)
{
    const ArgbPixel row[4] = {ArgbPixel(1, 10, 0, 0), ArgbPixel(1, 20, 0, 0), ArgbPixel(1, 30, 0, 0),
                              ArgbPixel(1, 40, 0, 0)};
    struct Case
    {
        int32_t hs, hl;
        uint32_t red;
    };
    const Case cases[] = {
        {0x8000, 0x4000, 10 * 64},  // inside column 0: weight 0xC0 - 0x80
        {0x8000, 0x20000, 10 * 128 + 20 * 256 + 30 * 128},
        {0x10000, 0x20000, 20 * 256 + 30 * 256},  // the last column's weight 0 is not read
    };
    for (const Case& c : cases) {
        uint32_t sums[4] = {0, 0, 0, 0};
        SumSourceRow(sums, row, c.hs, c.hl);
        EXPECT_EQ(sums[1], c.red) << c.hs << " " << c.hl;
    }
}

TEST(MapperPixels, WideningKeepsFootprintsOnTheSource)
{
    struct Case
    {
        int32_t start, length, limit, wantStart, wantLength;
    };
    const Case cases[] = {
        {65536, 16384, 131072, 40960, 65536},   // grows to one pixel centred on itself
        {10000, 16384, 655360, 10000, 40960},   // at the left edge: grows to the right only
        {114688, 16384, 131072, 90112, 40960},  // at the right edge: grows to the left only
        {0, 0, 65536, 0, 32768},                // a point at the left edge of a 1-pixel source
        {70000, 65536, 655360, 70000, 65536},
    };
    for (const Case& c : cases) {
        int32_t s = c.start, l = c.length;
        WidenFootprint16_16(s, l, c.limit);
        EXPECT_EQ(s, c.wantStart) << c.start;
        EXPECT_EQ(l, c.wantLength) << c.start;
    }
}

TEST(MapperPixels, FixedPointConversionRoundsToNearestEven)
{
    EXPECT_EQ(ToFixed16_16Nearest(1.5), 98304);
    EXPECT_EQ(ToFixed16_16Nearest(-1.0), -65536);
    EXPECT_EQ(ToFixed16_16Nearest(0.5 / 65536), 0);
    EXPECT_EQ(ToFixed16_16Nearest(1.5 / 65536), 2);
    EXPECT_EQ(ToFixed16_16Nearest(-0.7 / 65536), -1);
    EXPECT_EQ(ToFixed16_16Nearest(3.25), 212992);
}

TEST(MapperPixels, BlendPixelOverCases)
{
    struct Case
    {
        ArgbPixel d, s, want;
    };
    const Case cases[] = {
        // t = 127 x 128 >> 8 = 63, alpha 191, red 32640 / 191 = 170, blue 16065 / 191 = 84.
        {ArgbPixel(128, 0, 0, 255), ArgbPixel(128, 255, 0, 0), ArgbPixel(191, 170, 0, 84)},
        {ArgbPixel(128, 1, 2, 3), ArgbPixel(0, 255, 255, 255), ArgbPixel(128, 1, 2, 3)},
        {ArgbPixel(128, 1, 2, 3), ArgbPixel(255, 9, 8, 7), ArgbPixel(255, 9, 8, 7)},
        {ArgbPixel(0, 1, 2, 3), ArgbPixel(40, 9, 8, 7), ArgbPixel(40, 9, 8, 7)},
        // Opaque destination: d + (((s - d) x a) >> 8), rounding toward minus infinity:
        // green 101 + (-12928 >> 8 = -51) = 50, red 0 + 127, blue 200 - 100.
        {ArgbPixel(255, 0, 101, 200), ArgbPixel(128, 255, 0, 0), ArgbPixel(255, 127, 50, 100)},
    };
    for (const Case& c : cases) {
        ArgbPixel d = c.d;
        BlendPixelOver(&d, &c.s);
        EXPECT_EQ(d, c.want);
    }
    ArgbPixel d(0, 0, 0, 0);
    BlendPixelOverScaled(&d, ArgbPixel(255, 9, 8, 7), 128);
    EXPECT_EQ(d, ArgbPixel(127, 9, 8, 7));
}

TEST(MapperPixels, WritePixelFollowsTheWriteMode)
{
    const ArgbPixel d0(255, 10, 20, 30);
    const ArgbPixel sample(100, 110, 120, 130);
    struct Case
    {
        int16_t mode;
        int16_t alphaOnly;
        uint8_t fixed;
        bool mask;
        uint16_t coverage;
        ArgbPixel want;
    };
    const Case cases[] = {
        {3, 0, 0, false, 1, sample},                           // copy: stored even at coverage 1
        {3, 0, 0, false, 0, d0},                               // but nothing at coverage 0
        {0, 0, 0, false, 255, ArgbPixel(255, 110, 120, 130)},  // opaque
        // as is: 10 + (100 x 100 >> 8 = 39) = 49, 20 + 39 = 59, 30 + 39 = 69
        {1, 0, 0, false, 255, ArgbPixel(255, 49, 59, 69)},
        // inverted alpha 155: 10 + (100 x 155 >> 8 = 60)
        {2, 0, 0, false, 255, ArgbPixel(255, 70, 80, 90)},
        // coverage 128 scales alpha to 50: 10 + (100 x 50 >> 8 = 19)
        {1, 0, 0, false, 128, ArgbPixel(255, 29, 39, 49)},
        // the mask (alpha 128) scales the coverage 255 to 127: alpha 49, + 19
        {1, 0, 0, true, 255, ArgbPixel(255, 29, 39, 49)},
        // fixed colour (1, 2, 3): 10 + ((1 - 10) x 100 >> 8 = -4) = 6, 20 - 8 = 12, 30 - 11 = 19
        {1, 0, 1, false, 255, ArgbPixel(255, 6, 12, 19)},
        {1, 1, 0, false, 255, ArgbPixel(100, 10, 20, 30)},  // alpha only, full coverage
        {0, 1, 0, false, 128, ArgbPixel(127, 10, 20, 30)},  // alpha only: 128 x 255 >> 8
    };
    for (const Case& c : cases) {
        WriterFixture f;
        f.mapper.pixelMode = c.mode;
        f.mapper.alphaOnly = c.alphaOnly;
        f.mapper.useFixedColour = c.fixed;
        f.mapper.fixedColour = ArgbPixel(255, 1, 2, 3);
        f.job.maskRow = c.mask ? f.mask.data() : nullptr;
        f.job.WritePixel(2, sample, c.coverage);
        EXPECT_EQ(f.row[2], c.want) << c.mode << " " << c.coverage;
        EXPECT_EQ(f.row[1], d0);
    }
}

TEST(MapperPixels, AlphaOnlyWritesScaledSampleAlpha)
{
    WriterFixture f;
    f.mapper.alphaOnly = 1;
    f.job.WritePixel(0, ArgbPixel(200, 1, 1, 1), 128);
    EXPECT_EQ(f.row[0], ArgbPixel(100, 10, 20, 30));
    f.job.WritePixel(1, ArgbPixel(0, 1, 1, 1), 255);  // alpha 0 is still written in alpha-only mode
    EXPECT_EQ(f.row[1], ArgbPixel(0, 10, 20, 30));
    f.mapper.alphaOnly = 0;
    f.job.WritePixel(3, ArgbPixel(0, 1, 1, 1), 255);  // a transparent sample blends nothing
    EXPECT_EQ(f.row[3], ArgbPixel(255, 10, 20, 30));
}

TEST(MapperPixels, SampleFootprintClampsAndWidens)
{
    WriterFixture f(8, 8);
    const ArgbPixel p = At(f.source, 3, 5);
    const auto expectSame = [](ArgbPixel got, ArgbPixel want) {
        // One source pixel: channels x 256 / 255, truncated, capped; equal for every value below 255.
        const auto scaled = [](uint8_t c) { return static_cast<uint8_t>(c == 255 ? 255 : c * 256 / 255); };
        EXPECT_EQ(got,
                  ArgbPixel(scaled(want.alpha), scaled(want.red), scaled(want.green), scaled(want.blue)));
    };
    ArgbPixel out;
    // Exactly pixel (3, 5), corners in any order.
    f.job.SampleFootprint(out, MapPoint{6, 4}, MapPoint{5, 3}, MapPoint{5, 4}, MapPoint{6, 3});
    expectSame(out, p);
    // A point footprint at the pixel's centre is widened to that pixel.
    f.job.SampleFootprint(out, MapPoint{5.5f, 3.5f}, MapPoint{5.5f, 3.5f}, MapPoint{5.5f, 3.5f},
                          MapPoint{5.5f, 3.5f});
    expectSame(out, p);
    // Wholly right of the source: collapses onto the right edge and samples the last column.
    f.job.SampleFootprint(out, MapPoint{5, 20}, MapPoint{5, 21}, MapPoint{6, 20}, MapPoint{6, 21});
    expectSame(out, At(f.source, 7, 5));
    // Left of the source and below it: the first column of the last row (v is kept on the source).
    f.job.SampleFootprint(out, MapPoint{9, -4}, MapPoint{9, -3}, MapPoint{10, -4}, MapPoint{10, -3});
    expectSame(out, At(f.source, 0, 7));
}

TEST(MapperPixels, SampleFootprintShadesWhenLightingIsOn)
{
    WriterFixture f(8, 8);
    SurfaceLight light;
    light.flat = 1;
    light.base = 128;
    light.diffuseOn = 1;
    f.mapper.lightingOn = 1;
    f.mapper.light = &light;
    RowAt(f.source, 5)[3] = ArgbPixel(200, 200, 100, 50);
    ArgbPixel out;
    f.job.SampleFootprint(out, MapPoint{5, 3}, MapPoint{5, 4}, MapPoint{6, 3}, MapPoint{6, 4});
    EXPECT_EQ(out, ArgbPixel(200, 100, 50, 25));
}
