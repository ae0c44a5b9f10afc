#include "image/area_sampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mapper_test_support.h"

using namespace mapper_test;

namespace {

// A sampler over the source with its four arrays for rows of up to `columns` pixels.
struct SamplerFixture
{
    AreaSampler sampler;
    std::vector<uint8_t> inside, scratch;
    std::vector<int32_t> minH, maxH;
    explicit SamplerFixture(const TQXWorld& source, int columns = 64)
        : inside(columns + 1), scratch(columns + 1), minH(columns + 1), maxH(columns + 1)
    {
        sampler.SetSource(&source);
        sampler.insideFlags = inside.data();
        sampler.scratchFlags = scratch.data();
        sampler.columnMinH = minH.data();
        sampler.columnMaxH = maxH.data();
    }
};

}  // namespace

TEST(AreaSampler, PixelMappedOntoOneSourcePixelKeepsItsChannels)
{
    TQXWorld source;
    MakeWorld(source, 10, 10, BlackPixel);
    RowAt(source, 4)[7] = ArgbPixel(200, 255, 100, 0);
    SamplerFixture f(source);
    // v 1024..1280 (row 4), h 1792..2048 (column 7): total = 256 x channel, area 65536, d 65280,
    // so (256 c << 8) / 65280 = trunc(c x 256 / 255): 200 -> 200, 255 -> 256 capped, 100 -> 100.
    const WarpNode top[2] = {{1024, 1792}, {1024, 2048}};
    const WarpNode bottom[2] = {{1280, 1792}, {1280, 2048}};
    ArgbPixel out;
    f.sampler.SampleRow(top, bottom, &out, 0, 0, 1);
    EXPECT_EQ(out, ArgbPixel(200, 255, 100, 0));
}

TEST(AreaSampler, TwoByTwoFootprintAveragesTheBlock)
{
    TQXWorld source;
    MakeWorld(source, 4, 4, WhitePixel);
    RowAt(source, 0)[0] = ArgbPixel(255, 10, 0, 1);
    RowAt(source, 0)[1] = ArgbPixel(255, 20, 0, 2);
    RowAt(source, 1)[0] = ArgbPixel(255, 30, 0, 2);
    RowAt(source, 1)[1] = ArgbPixel(255, 40, 0, 2);
    SamplerFixture f(source);
    // total = 256 x sum, area 512 x 512, d = 261120: 65536 x 100 / 261120 = 25.09 -> 25;
    // blue 7 -> 1.75 -> 1; alpha 4 x 255 -> 256 -> 255.
    ArgbPixel out;
    f.sampler.AverageBox(0, 512, 0, 512, out);
    EXPECT_EQ(out, ArgbPixel(255, 25, 0, 1));
}

TEST(AreaSampler, WideningGrowsThinFootprintsToAboutOnePixel)
{
    struct Case
    {
        int32_t start, length, limit, wantStart, wantLength;
    };
    const Case cases[] = {
        {512, 64, 4096, 416, 256},   // a quarter pixel, centred on itself
        {50, 64, 4096, 50, 160},     // too near the left edge to move: grows to the right only
        {900, 64, 1024, 804, 160},   // at the right edge: grows to the left only
        {300, 256, 4096, 300, 256},  // one pixel already
        {300, 400, 4096, 300, 400},
    };
    for (const Case& c : cases) {
        int32_t s = c.start, l = c.length;
        WidenFootprint24_8(s, l, c.limit);
        EXPECT_EQ(s, c.wantStart) << c.start << " " << c.length;
        EXPECT_EQ(l, c.wantLength) << c.start << " " << c.length;
    }
}

TEST(AreaSampler, PixelWithAllCornersOutsideIsClear)
{
    TQXWorld source;
    MakeWorld(source, 4, 4, WhitePixel);
    SamplerFixture f(source);
    const WarpNode top[2] = {{-512, -512}, {-512, -256}};
    const WarpNode bottom[2] = {{-256, -512}, {-256, -256}};
    ArgbPixel out = WhitePixel;
    f.sampler.SampleRow(top, bottom, &out, 0, 0, 1);
    EXPECT_EQ(out, ClearPixel);
}

TEST(AreaSampler, PixelHalfOutsideTheRightEdgeKeepsColourAndHalvesAlpha)
{
    TQXWorld source;
    MakeWorld(source, 4, 4, ArgbPixel(255, 200, 100, 50));
    SamplerFixture f(source);
    // h 768..1280 over a source 1024 wide, v 256..512: inside area 65536 of 131072.
    // alpha: total 65280, d = 131072 x 255 >> 8 = 130560 -> 128; colours divide by the inside area.
    const WarpNode top[2] = {{256, 768}, {256, 1280}};
    const WarpNode bottom[2] = {{512, 768}, {512, 1280}};
    ArgbPixel out;
    f.sampler.SampleRow(top, bottom, &out, 0, 0, 1);
    EXPECT_EQ(out, ArgbPixel(128, 200, 100, 50));
}

TEST(AreaSampler, VeryWideClippedFootprintDividesAlphaByTheWholeBox)
{
    TQXWorld source;
    MakeWorld(source, 4, 4, ArgbPixel(255, 200, 100, 50));
    SamplerFixture f(source);
    // 300 pixels wide, 4 high, one corner inside: colours over the inside 4 x 4 pixels
    // (4096 c / 4080 -> c), alpha 4096 x 255 / (76800 x 1024 x 255 / 65536) = 3.41 -> 3.
    ArgbPixel out;
    int32_t minH = 0, maxH = 0;
    f.sampler.SamplePartial(out, WarpNode{0, 0}, WarpNode{0, 76800}, WarpNode{1024, 0}, WarpNode{1024, 76800},
                            minH, maxH);
    EXPECT_EQ(out, ArgbPixel(3, 200, 100, 50));
    EXPECT_EQ(minH, 0);
    EXPECT_EQ(maxH, 76800);
}

TEST(AreaSampler, IsInsideUsesHalfOpenLimits)
{
    TQXWorld source;
    MakeWorld(source, 4, 3, WhitePixel);
    SamplerFixture f(source);
    EXPECT_EQ(f.sampler.IsInside({0, 0}), 1);
    EXPECT_EQ(f.sampler.IsInside({767, 1023}), 1);
    EXPECT_EQ(f.sampler.IsInside({768, 0}), 0);
    EXPECT_EQ(f.sampler.IsInside({0, 1024}), 0);
    EXPECT_EQ(f.sampler.IsInside({-1, 0}), 0);
}

TEST(AreaSampler, ClippedRowsGiveTheSamePixelsAsPlainRows)
{
    TQXWorld source;
    MakeWorld(source, 16, 12, BlackPixel);
    FillRandom(source, 7, false);
    // A rotated, scaled grid that leaves the source on several sides, 21 x 15 corners.
    const int columns = 20, rows = 14;
    std::vector<WarpNode> grid((columns + 1) * (rows + 1));
    for (int i = 0; i <= rows; ++i)
        for (int x = 0; x <= columns; ++x) {
            const double u = x - 3.0, w = i - 2.0;
            grid[i * (columns + 1) + x] =
                WarpNode{static_cast<int32_t>(std::lround((0.3 * u + 0.8 * w) * 256)),
                         static_cast<int32_t>(std::lround((0.9 * u - 0.25 * w) * 256))};
        }
    SamplerFixture plain(source), clipped(source);
    // Spans that move between rows, so all three segments of the clipped walk are used.
    const int starts[] = {2, 0, 4, 1, 1, 6, 0, 3, 2, 5, 0, 0, 7, 1};
    const int ends[] = {15, 20, 12, 18, 20, 14, 20, 9, 17, 20, 13, 20, 19, 11};
    int drawnInside = 0;
    for (int i = 0; i < rows; ++i) {
        const int s = starts[i], e = ends[i];
        const WarpNode* top = &grid[i * (columns + 1) + s];
        const WarpNode* bottom = &grid[(i + 1) * (columns + 1) + s];
        std::vector<ArgbPixel> a(e - s), b(e - s);
        plain.sampler.SampleRow(top, bottom, a.data(), i, s, e);
        if (i == 0)
            clipped.sampler.SampleRow(top, bottom, b.data(), i, s, e);
        else
            clipped.sampler.SampleRowClipped(top, bottom, b.data(), i, s, e);
        for (int k = 0; k < e - s; ++k) {
            EXPECT_EQ(a[k], b[k]) << "row " << i << " column " << s + k;
            drawnInside += a[k] == ClearPixel ? 0 : 1;
        }
    }
    EXPECT_GT(drawnInside, 50);
}

TEST(AreaSampler, LargePictureIntoTwoByTwoAveragesEachQuarterExactly)
{
    // 1000 x 1000 source pixels under a 3 x 3 grid at 0, 500 and 1000 pixels: every output pixel
    // covers 250,000 source pixels, far beyond what 32-bit channel sums or areas hold. The top-left
    // pixel has all corners inside (the box average); the others touch the source's far edges and
    // take the clipped average, whose inside part is the whole quarter.
    TQXWorld source;
    MakePictureWorld(source, 1000, 1000, BusyPicture);
    SamplerFixture f(source, 2);
    const int32_t g[3] = {0, 500 << 8, 1000 << 8};
    WarpNode grid[3][3];
    for (int i = 0; i < 3; ++i)
        for (int x = 0; x < 3; ++x) grid[i][x] = WarpNode{g[i], g[x]};
    ArgbPixel top[2], bottom[2];
    f.sampler.SampleRow(grid[0], grid[1], top, 0, 0, 2);
    f.sampler.SampleRowClipped(grid[1], grid[2], bottom, 1, 0, 2);
    EXPECT_EQ(top[0], ExpectedBoxMean(BusyPicture, 0, 0, 500, 500));
    EXPECT_EQ(top[1], ExpectedBoxMean(BusyPicture, 500, 0, 500, 500));
    EXPECT_EQ(bottom[0], ExpectedBoxMean(BusyPicture, 0, 500, 500, 500));
    EXPECT_EQ(bottom[1], ExpectedBoxMean(BusyPicture, 500, 500, 500, 500));
}

TEST(AreaSampler, ClippedFootprintWithAnInsideAreaOfExactly2To32IsNotEmpty)
{
    // 512 x 256 pixels over a 256 x 256 source: the inside part is 65536 x 65536 = 2^32 (24.8
    // squared). Colours average over the inside 65,536 pixels, alpha over the whole 131,072.
    TQXWorld source;
    MakePictureWorld(source, 256, 256, BusyPicture);
    SamplerFixture f(source, 1);
    const WarpNode top[2] = {{0, 0}, {0, 512 << 8}};
    const WarpNode bottom[2] = {{256 << 8, 0}, {256 << 8, 512 << 8}};
    ArgbPixel out;
    f.sampler.SampleRow(top, bottom, &out, 0, 0, 1);
    EXPECT_EQ(out, ExpectedBoxMean(BusyPicture, 0, 0, 256, 256, 512 * 256));
}
