// The lookup-table row loops of the masked row engine: the colourising kernel by every value source,
// the three-table loop, the colourising hard loop and their progress rule.
#include "filters/colourise_source.h"

#include <gtest/gtest.h>

#include "filters/mask_row_processor.h"
#include "filters_test_support.h"
#include "select/selectrix_mask.h"

namespace {

ArgbPixel Px(int a, int r, int g, int b)
{
    return ArgbPixel(static_cast<uint8_t>(a), static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                     static_cast<uint8_t>(b));
}

// red = v, green = 255 - v, blue = v / 2: every looked-up entry tells which v was taken.
void FillTellingTables(MaskRowProcessor& p)
{
    for (int i = 0; i < 256; ++i) {
        p.lutRed[i] = static_cast<uint8_t>(i);
        p.lutGreen[i] = static_cast<uint8_t>(255 - i);
        p.lutBlue[i] = static_cast<uint8_t>(i / 2);
    }
}

// A mask by alpha at 128: opaque pixels chosen, clear ones not; no soft weights.
SelectrixMask AlphaHardMask(FilterPicture& picture)
{
    return SelectrixMask(0, static_cast<int32_t>(SelectrixKind::Alpha), 128.0f, 128.0f, ArgbPixel(),
                         &picture.world);
}

}  // namespace

TEST(ColouriseRow, LooksUpTheValueThatEachSourceNames)
{
    // Pixel (alpha 9, 200, 100, 40): luma = (77 x 200 + 150 x 100 + 29 x 40) >> 8 = 31560 >> 8 = 123.
    struct Case
    {
        ColouriseSource from;
        int v;
    };
    const Case cases[] = {
        {ColouriseSource::Luma, 123},        {ColouriseSource::Red, 200},
        {ColouriseSource::Green, 100},       {ColouriseSource::Blue, 40},
        {ColouriseSource::InverseLuma, 132}, {ColouriseSource::InverseRed, 55},
        {ColouriseSource::InverseGreen, 155}, {ColouriseSource::InverseBlue, 215},
    };
    FilterPicture source(1, 1, Px(9, 200, 100, 40)), output(1, 1);
    for (const Case& c : cases) {
        MaskRowProcessor p(&source.world, &output.world, &source.world, 0.0f, 12, nullptr, 0,
                           static_cast<int32_t>(c.from));
        FillTellingTables(p);
        ArgbPixel out = Px(1, 2, 3, 4);
        p.ColouriseRow(&source.At(0, 0), &out);
        EXPECT_EQ(out, Px(9, c.v, 255 - c.v, c.v / 2)) << static_cast<int>(c.from);
    }
}

TEST(ColouriseRow, SourcesAboveInverseBlueWriteNothing)
{
    FilterPicture source(2, 1, Px(9, 200, 100, 40)), output(2, 1);
    MaskRowProcessor p(&source.world, &output.world, &source.world, 0.0f, 13, nullptr, 0, 8);
    FillTellingTables(p);
    ArgbPixel out[2] = {Px(1, 2, 3, 4), Px(5, 6, 7, 8)};
    p.ColouriseRow(&source.At(0, 0), out);
    EXPECT_EQ(out[0], Px(1, 2, 3, 4));
    EXPECT_EQ(out[1], Px(5, 6, 7, 8));
}

TEST(RunHardLut3Rows, OneTablePerColourOnChosenPixelsOnly)
{
    // Bottom-up output: rows are met at the same image positions as the top-down source.
    FilterPicture source(2, 2), output(2, 2, Px(7, 1, 2, 3), true);
    for (int y = 0; y < 2; ++y) {
        source.At(0, y) = Px(255, 10 + y, 20, 30);  // opaque: chosen
        source.At(1, y) = Px(0, 10, 20, 30 + y);    // clear: not chosen
    }
    SelectrixMask byAlpha = AlphaHardMask(source);
    ASSERT_TRUE(byAlpha.ok);
    ASSERT_FALSE(byAlpha.softWeights);
    MaskRowProcessor p(&source.world, &output.world, &source.world, 0.0f, 11, &byAlpha, 0);
    for (int i = 0; i < 256; ++i) {
        p.lutRed[i] = static_cast<uint8_t>(255 - i);
        p.lutGreen[i] = static_cast<uint8_t>(i / 2);
        p.lutBlue[i] = static_cast<uint8_t>(i + 1);
    }
    p.RunHardLut3Rows(nullptr);
    EXPECT_EQ(output.At(0, 0), Px(255, 245, 10, 31));  // source alpha, each colour its own table
    EXPECT_EQ(output.At(0, 1), Px(255, 244, 10, 31));
    EXPECT_EQ(output.At(1, 0), source.At(1, 0));  // unchosen: the whole source pixel
    EXPECT_EQ(output.At(1, 1), source.At(1, 1));
}

TEST(RunHardColouriseRows, ColourisesChosenPixelsAndRestoresTheOthers)
{
    FilterPicture source(2, 1), output(2, 1, Px(7, 1, 2, 3));
    source.At(0, 0) = Px(255, 200, 100, 40);  // chosen
    source.At(1, 0) = Px(0, 200, 100, 40);    // not chosen
    SelectrixMask byAlpha = AlphaHardMask(source);
    ASSERT_TRUE(byAlpha.channelRows);
    MaskRowProcessor p(&source.world, &output.world, &source.world, 0.0f, 12, &byAlpha, 0,
                       static_cast<int32_t>(ColouriseSource::Red));
    FillTellingTables(p);
    p.RunHardColouriseRows(nullptr);
    EXPECT_EQ(output.At(0, 0), Px(255, 200, 55, 100));
    EXPECT_EQ(output.At(1, 0), source.At(1, 0));

    // A source above 7 writes no pixel of the row, chosen or not.
    output.At(0, 0) = Px(1, 1, 1, 1);
    output.At(1, 0) = Px(2, 2, 2, 2);
    p.colouriseSource = 9;
    p.RunHardColouriseRows(nullptr);
    EXPECT_EQ(output.At(0, 0), Px(1, 1, 1, 1));
    EXPECT_EQ(output.At(1, 0), Px(2, 2, 2, 2));
}

TEST(RunHardColouriseRows, AMaskChoosingEverythingSendsEveryPixelThrough)
{
    FilterPicture source(2, 1, Px(0, 10, 20, 30)), output(2, 1);
    source.At(1, 0) = Px(255, 10, 20, 30);
    SelectrixMask all(0, SelectrixSettings(), &source.world);  // kind None
    ASSERT_TRUE(all.allChosen);
    MaskRowProcessor p(&source.world, &output.world, &source.world, 0.0f, 12, &all, 0,
                       static_cast<int32_t>(ColouriseSource::InverseBlue));
    FillTellingTables(p);
    p.RunHardColouriseRows(nullptr);
    EXPECT_EQ(output.At(0, 0), Px(0, 225, 30, 112));  // v = 255 - 30
    EXPECT_EQ(output.At(1, 0), Px(255, 225, 30, 112));

    // chooseAll does the same through a mask that would choose only the opaque pixel.
    SelectrixMask byAlpha = AlphaHardMask(source);
    MaskRowProcessor q(&source.world, &output.world, &source.world, 0.0f, 12, &byAlpha, 0,
                       static_cast<int32_t>(ColouriseSource::Blue));
    FillTellingTables(q);
    q.chooseAll = 1;
    q.RunHardColouriseRows(nullptr);
    EXPECT_EQ(output.At(0, 0), Px(0, 30, 225, 15));
    EXPECT_EQ(output.At(1, 0), Px(255, 30, 225, 15));
}

TEST(RunHardLut3Rows, AsksForProgressEvery64RowsAndStopsAtOnce)
{
    struct Case
    {
        int stopAtCall;
        int rowsWritten;
        int calls;
    };
    // 70 rows ask before rows 0 and 64; a stop at the first answer writes nothing, at the second
    // leaves rows 64 to 69 as they were.
    const Case cases[] = {{0, 70, 2}, {1, 0, 1}, {2, 64, 2}};
    for (const Case& c : cases) {
        FilterPicture source(1, 70, Px(255, 10, 20, 30)), output(1, 70, Px(1, 2, 3, 4));
        MaskRowProcessor p(&source.world, &output.world, &source.world, 0.0f, 11, nullptr, 0);
        for (int i = 0; i < 256; ++i) p.lutRed[i] = p.lutGreen[i] = p.lutBlue[i] = static_cast<uint8_t>(i + 1);
        ScriptedHost host;
        host.stopAtCall = c.stopAtCall;
        p.RunHardLut3Rows(&host);
        EXPECT_EQ(host.progressCalls, c.calls) << c.stopAtCall;
        for (int y = 0; y < 70; ++y)
            ASSERT_EQ(output.At(0, y), y < c.rowsWritten ? Px(255, 11, 21, 31) : Px(1, 2, 3, 4))
                << c.stopAtCall << " row " << y;
    }
}
