#include "image/mapper_band.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/mapper_pixels.h"
#include "mapper_test_support.h"

using namespace mapper_test;

namespace {

// One band of a filler over an 8-pixel row that starts clear; answers the alpha bytes.
std::vector<int> FillAlphas(float a0, float a1, float b0, float b1, float dy, int16_t destLeft = 0,
                            int16_t destRight = 8, uint16_t opacity = 255)
{
    std::vector<ArgbPixel> row(8, ClearPixel);
    PolygonFiller filler;
    filler.opacity = opacity;
    filler.bandHeight = dy;
    filler.a0 = a0;
    filler.a1 = a1;
    filler.b0 = b0;
    filler.b1 = b1;
    filler.FillBand(row.data(), nullptr, destLeft, destRight);
    std::vector<int> out;
    for (const ArgbPixel& p : row) out.push_back(p.alpha);
    return out;
}

// A one-row band job of a nearest-pixel copying mapper from source into row (8 pixels).
void NearestCopyBand(TQXWorld& source, QuadMapper& mapper, std::vector<ArgbPixel>& row, QuadMapJob& job)
{
    mapper.source = &source;
    mapper.sourceWidth = source.width;
    mapper.sourceHeight = source.height;
    source.GetRowCursor(mapper.sourceRow0, 0);
    mapper.destRight = 8;
    mapper.nearest = 1;
    mapper.pixelMode = kPixelWriteCopy;
    job.mapper = &mapper;
    job.destRow = row.data();
    job.bandHeight = 1;
}

}  // namespace

TEST(MapperBand, SmallPredicates)
{
    EXPECT_EQ(InClosedSpan(1, 2, 1), 1);
    EXPECT_EQ(InClosedSpan(1, 2, 2), 1);
    EXPECT_EQ(InClosedSpan(1, 2, 2.5f), 0);
    EXPECT_EQ(InClosedSpan(2, 2, 2), 0);  // an empty span holds nothing
    EXPECT_EQ(InColumnBounds(0, 8, 0), 1);
    EXPECT_EQ(InColumnBounds(0, 8, 7.9f), 1);
    EXPECT_EQ(InColumnBounds(0, 8, 8), 0);
    EXPECT_EQ(InColumnBounds(0, 8, -0.1f), 0);
}

TEST(MapperBand, EdgeCoverageIsTheAreaUnderTheEdge)
{
    float out = -1;
    EXPECT_FLOAT_EQ(EdgeCoverage(0.5f, 1, 0, 0, &out), 0.5f);  // a vertical edge: the whole part
    EXPECT_EQ(out, -1);                                        // unchanged when the edge ends inside the part
    EXPECT_FLOAT_EQ(EdgeCoverage(0.75f, 1, 0.25f, 0, &out), 0.625f);  // 0.75 - half the run
    // The edge crosses the whole part: a triangle up to A x B / C.
    EXPECT_FLOAT_EQ(EdgeCoverage(0.75f, 1, 1.25f, 0, &out), 0.225f);
    EXPECT_FLOAT_EQ(out, 0.6f);
    EXPECT_FLOAT_EQ(EdgeCoverage(0.5f, 0.5f, 0.5f, 0.25f, &out), 0.1875f);
    EXPECT_FLOAT_EQ(out, 0.5f);
}

TEST(MapperBand, LerpPointEnds)
{
    const MapPoint p{1, 2}, q{5, 10};
    MapPoint out;
    LerpPoint(p, q, out, 3, 0);
    EXPECT_EQ(out.v, 1);
    EXPECT_EQ(out.h, 2);
    LerpPoint(p, q, out, 0.3f, 0.3f);
    EXPECT_EQ(out.v, 5);
    EXPECT_EQ(out.h, 10);
    LerpPoint(p, q, out, 1, 4);
    EXPECT_EQ(out.v, 2);
    EXPECT_EQ(out.h, 4);
}

TEST(MapperBand, VerticalSidesCoverTheirPartialPixels)
{
    struct Case
    {
        float a, b, dy;
        std::vector<int> want;
    };
    const Case cases[] = {
        {2.25f, 5.75f, 1, {0, 0, 191, 255, 255, 191, 0, 0}},
        {2.25f, 5.75f, 0.5f, {0, 0, 95, 127, 127, 95, 0, 0}},
        {3.25f, 3.75f, 1, {0, 0, 0, 127, 0, 0, 0, 0}},        // a span inside one pixel
        {3, 3.5f, 1, {0, 0, 0, 127, 0, 0, 0, 0}},             // starting on a pixel boundary
        {5.75f, 2.25f, 1, {0, 0, 191, 255, 255, 191, 0, 0}},  // sides given the other way round
        {1, 5, 1, {0, 255, 255, 255, 255, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillAlphas(c.a, c.a, c.b, c.b, c.dy), c.want) << c.a << " " << c.b << " " << c.dy;
}

TEST(MapperBand, BoundsClipWithoutChangingCoverage)
{
    // Starts left of destLeft = 3: pixels from 3 on get what they would get without the bound.
    EXPECT_EQ(FillAlphas(2.25f, 2.25f, 5.75f, 5.75f, 1, 3), (std::vector<int>{0, 0, 0, 255, 255, 191, 0, 0}));
    // Ends right of destRight = 5: the last partial pixel is cut off.
    EXPECT_EQ(FillAlphas(2.25f, 2.25f, 5.75f, 5.75f, 1, 0, 5),
              (std::vector<int>{0, 0, 191, 255, 255, 0, 0, 0}));
    // A span starting left of the row.
    EXPECT_EQ(FillAlphas(-3.5f, -3.5f, 1.5f, 1.5f, 1), (std::vector<int>{255, 127, 0, 0, 0, 0, 0, 0}));
}

TEST(MapperBand, EmptyBandsDrawNothing)
{
    const std::vector<int> none(8, 0);
    EXPECT_EQ(FillAlphas(3, 3, 3, 3, 1), none);
    EXPECT_EQ(FillAlphas(3, 4, 3, 4, 1), none);           // both sides on one line
    EXPECT_EQ(FillAlphas(2, 2, 6, 6, 1, 0, 8, 0), none);  // opacity 0
}

TEST(MapperBand, SlantedLeftSideCoversTheAreaRightOfIt)
{
    // Left side from 2.25 at the top to 3.5 at the bottom, right side vertical at 6, dy = 1.
    // Pixel 2: the triangle right of the edge, 0.5 x 0.75 x 0.6 = 0.225 -> 57.
    // Pixel 3: the edge leaves at 3.5; uncovered is the triangle 0.5 x 0.5 x 0.4 = 0.1, so 0.9 -> 229.
    EXPECT_EQ(FillAlphas(2.25f, 3.5f, 6, 6, 1), (std::vector<int>{0, 0, 57, 229, 255, 255, 0, 0}));
    // The same band mirrored: right side from 5.75 at the top to 4.5 at the bottom, left at 2.
    // Pixel 4 is the mirror of pixel 3 (0.9), pixel 5 of pixel 2 (0.225).
    EXPECT_EQ(FillAlphas(2, 2, 5.75f, 4.5f, 1), (std::vector<int>{0, 0, 255, 255, 229, 57, 0, 0}));
}

TEST(MapperBand, FillerLaysItsColourOrWritesCoverage)
{
    std::vector<ArgbPixel> row(4, ArgbPixel(255, 0, 0, 0));
    std::vector<ArgbPixel> mask(4, ArgbPixel(128, 9, 9, 9));
    PolygonFiller filler;
    filler.opacity = 255;
    filler.bandHeight = 1;
    filler.colour = ArgbPixel(0, 255, 255, 255);
    filler.a0 = filler.a1 = 0.5f;
    filler.b0 = filler.b1 = 3;
    filler.blendColour = 1;
    filler.FillBand(row.data(), mask.data(), 0, 4);
    // Pixel 0: coverage 0.5 -> 127, masked 127 x 128 >> 8 = 63: 0 + (255 x 63 >> 8) = 62.
    // Pixels 1 and 2: 255 masked to 127: 126. Pixel 3 outside.
    EXPECT_EQ(row[0], ArgbPixel(255, 62, 62, 62));
    EXPECT_EQ(row[1], ArgbPixel(255, 126, 126, 126));
    EXPECT_EQ(row[2], ArgbPixel(255, 126, 126, 126));
    EXPECT_EQ(row[3], ArgbPixel(255, 0, 0, 0));
    filler.blendColour = 0;
    filler.FillBand(row.data(), nullptr, 0, 4);
    EXPECT_EQ(row[0], ArgbPixel(127, 62, 62, 62));
    EXPECT_EQ(row[1], ArgbPixel(255, 126, 126, 126));
}

TEST(MapperBand, ScanBandReadsNearestPixelsAndClampsTheSource)
{
    TQXWorld source;
    MakeWorld(source, 4, 3, BlackPixel);
    FillRandom(source, 11, true);
    QuadMapper mapper;
    std::vector<ArgbPixel> row(8, ClearPixel);
    QuadMapJob job;
    NearestCopyBand(source, mapper, row, job);
    // Destination 1..7 maps source h -1..5 at v 1.5: steps of one pixel, clamped at both ends.
    job.a0 = job.a1 = 1;
    job.b0 = job.b1 = 7;
    job.sourceHA0 = job.sourceHA1 = -1;
    job.sourceHB0 = job.sourceHB1 = 5;
    job.sourceVA0 = job.sourceVA1 = 1.5f;
    job.sourceVB0 = job.sourceVB1 = 1.5f;
    job.Execute();
    EXPECT_EQ(row[0], ClearPixel);
    EXPECT_EQ(row[1], At(source, 0, 1));  // h -1 reads column 0
    EXPECT_EQ(row[2], At(source, 0, 1));
    EXPECT_EQ(row[3], At(source, 1, 1));
    EXPECT_EQ(row[4], At(source, 2, 1));
    EXPECT_EQ(row[5], At(source, 3, 1));
    EXPECT_EQ(row[6], At(source, 3, 1));  // h 4 reads the last column
    EXPECT_EQ(row[7], ClearPixel);
    // Beyond the last row and above the first.
    job.sourceVA0 = job.sourceVB0 = 7;
    job.Execute();
    EXPECT_EQ(row[3], At(source, 1, 2));
    job.sourceVA0 = job.sourceVB0 = -2;
    job.Execute();
    EXPECT_EQ(row[3], At(source, 1, 0));
    // Narrower than one pixel: nothing.
    std::vector<ArgbPixel> before = row;
    job.a0 = 3.2f;
    job.b0 = 3.9f;
    job.sourceVA0 = job.sourceVB0 = 2;
    job.Execute();
    EXPECT_EQ(row, before);
}

TEST(MapperBand, ScanBandFarLeftOfTheRowWritesNothing)
{
    TQXWorld source;
    MakeWorld(source, 4, 4, WhitePixel);
    QuadMapper mapper;
    std::vector<ArgbPixel> row(8, ClearPixel);
    QuadMapJob job;
    NearestCopyBand(source, mapper, row, job);
    // A span that ends left of column -32768 must not wrap into the row.
    job.a0 = job.a1 = -60000;
    job.b0 = job.b1 = -40000;
    job.Execute();
    EXPECT_EQ(row, std::vector<ArgbPixel>(8, ClearPixel));
}

TEST(MapperBand, SettledWritersEqualThePerPixelWriter)
{
    TQXWorld source;
    MakeWorld(source, 8, 6, BlackPixel);
    FillRandom(source, 21, false);
    std::vector<ArgbPixel> mask(16);
    for (int i = 0; i < 16; ++i) mask[i] = ArgbPixel(static_cast<uint8_t>(i * 17), 0, 0, 0);
    std::vector<ArgbPixel> start(16);
    for (int i = 0; i < 16; ++i)
        start[i] = ArgbPixel(static_cast<uint8_t>(i % 3 == 0 ? 255 : i * 15), static_cast<uint8_t>(i * 9),
                             static_cast<uint8_t>(200 - i), static_cast<uint8_t>(i * 13));
    int differing = 0;
    for (int16_t mode : {0, 1, 2, 3, 7, -1})
        for (int16_t alphaOnly : {0, 1})
            for (uint8_t fixed : {0, 1})
                for (bool withMask : {false, true})
                    for (uint8_t nearest : {0, 1}) {
                        QuadMapper mapper;
                        mapper.source = &source;
                        mapper.sourceWidth = 8;
                        mapper.sourceHeight = 6;
                        mapper.sourceWidthFixed = 8 << 16;
                        mapper.sourceHeightFixed = 6 << 16;
                        source.GetRowCursor(mapper.sourceRow0, 0);
                        mapper.destRight = 16;
                        mapper.opacity = 201;
                        mapper.pixelMode = mode;
                        mapper.alphaOnly = alphaOnly;
                        mapper.useFixedColour = fixed;
                        mapper.fixedColour = ArgbPixel(255, 5, 150, 250);
                        mapper.nearest = nearest;
                        std::vector<ArgbPixel> settled = start, plain = start;
                        QuadMapJob job;
                        job.mapper = &mapper;
                        job.maskRow = withMask ? mask.data() : nullptr;
                        job.bandHeight = 0.8f;
                        job.a0 = 1.3f;
                        job.a1 = 2.9f;
                        job.b0 = 14.2f;
                        job.b1 = 12.6f;
                        job.sourceHA0 = 0.2f;
                        job.sourceHA1 = 0.9f;
                        job.sourceHB0 = 7.7f;
                        job.sourceHB1 = 6.8f;
                        job.sourceVA0 = 1.1f;
                        job.sourceVA1 = 2.0f;
                        job.sourceVB0 = 4.4f;
                        job.sourceVB1 = 5.1f;
                        job.destRow = settled.data();
                        job.Execute();
                        job.destRow = plain.data();
                        job.ExecutePlain();
                        EXPECT_EQ(settled, plain)
                            << mode << alphaOnly << int(fixed) << withMask << int(nearest);
                        differing += settled != start ? 1 : 0;
                    }
    EXPECT_EQ(differing, 6 * 2 * 2 * 2 * 2);  // every combination drew something
}

TEST(MapperBand, SpansReachingFarLeftOfTheRowCoverTheRowAsWithoutTheBound)
{
    // The reference draws the same band into a long row whose bound lies left of the span, so
    // no pixel is skipped; the pixels from 0 on must be the same.
    TQXWorld source;
    MakeWorld(source, 16, 16, BlackPixel);
    FillRandom(source, 4, true);
    const int pad = 32000;
    struct Case { float a0, a1, b0, b1; };
    const Case cases[] = {
        {-30000.5f, -30000.5f, 5.25f, 5.25f},  // vertical sides
        {-30000.2f, -29999.1f, 6.7f, 4.2f},    // both slanted
        {-30000.2f, -29999.1f, -0.3f, 1.6f},   // the right side crosses the row's first pixels
        {-30000.2f, -29999.1f, -8.5f, -2.4f},  // ends left of the row
    };
    for (const Case& c : cases)
        for (uint8_t nearest : {0, 1}) {
            QuadMapper mapper;
            mapper.source = &source;
            mapper.sourceWidth = 16;
            mapper.sourceHeight = 16;
            mapper.sourceWidthFixed = 16 << 16;
            mapper.sourceHeightFixed = 16 << 16;
            source.GetRowCursor(mapper.sourceRow0, 0);
            mapper.nearest = nearest;
            mapper.destRight = 8;
            QuadMapJob job;
            job.mapper = &mapper;
            job.bandHeight = 0.7f;
            job.a0 = c.a0;
            job.a1 = c.a1;
            job.b0 = c.b0;
            job.b1 = c.b1;
            job.sourceHA0 = 0;
            job.sourceHA1 = 1;
            job.sourceHB0 = 15.5f;
            job.sourceHB1 = 14;
            job.sourceVA0 = 3;
            job.sourceVA1 = 4;
            job.sourceVB0 = 9;
            job.sourceVB1 = 10;
            std::vector<ArgbPixel> row(8, ClearPixel);
            job.destRow = row.data();
            job.Execute();
            std::vector<ArgbPixel> longRow(pad + 8, ClearPixel);
            mapper.destLeft = static_cast<int16_t>(-pad);
            job.destRow = longRow.data() + pad;
            job.Execute();
            EXPECT_EQ(row, std::vector<ArgbPixel>(longRow.begin() + pad, longRow.end())) << c.b0 << int(nearest);
        }
    EXPECT_EQ(FillAlphas(-100000.5f, -100000.5f, 3.25f, 3.25f, 1),
              (std::vector<int>{255, 255, 255, 63, 0, 0, 0, 0}));
}
