/*
 * Checks how a selection is set up, from the caller's numbers to a mask that is ready to fill
 * rows. SelectrixSettings turns two levels or the corners of a region into a kind with low, high,
 * softness and invert; SelectrixMask then derives integer thresholds, picks a variant and may
 * replace the kind by None (everything chosen) or Nothing (empty). Prepare and the row functions
 * are called afterwards, also on masks whose allocation failed, where they have to give zeros. The
 * allocation tests depend on a shared block counter and on injected failures, which they reset
 * before going on.
 */
#include <gtest/gtest.h>

#include "memory_exception.h"
#include "select/mask_fixture.h"

namespace {
// A finite level far outside 0 to 255 that stands for an open end. The masks truncate it to 1448.
constexpr float kOpen = SelectrixSettings::kOpenLevelEnd;
}

TEST(SelectrixSettings, LevelsFormOpensTheUpperOrLowerEnd)
{
    // The first level anchors the range and the order of the two picks the open side. With 0
    // before 255 the range is 0 up to the open level, and the softness is their difference, 255.
    const SelectrixSettings up(K(SelectrixKind::Luma), 0.0f, 255.0f, ArgbPixel{255, 1, 2, 3});
    EXPECT_EQ(up.kind, K(SelectrixKind::Luma));
    EXPECT_FLOAT_EQ(up.low, 0.0f);
    EXPECT_FLOAT_EQ(up.high, 1448.15466f);
    EXPECT_FLOAT_EQ(up.softness, 255.0f);
    EXPECT_EQ(up.color, (ArgbPixel{255, 1, 2, 3}));
    EXPECT_EQ(up.invert, 0);
    EXPECT_FLOAT_EQ(up.scale, 1.0f);
    EXPECT_EQ(up.aspectIsAmount, 1);

    // Reversed levels keep 200 as the anchor but make it the high end: the range runs from -open
    // to 200 with softness 200 - 50 = 150.
    const SelectrixSettings down(K(SelectrixKind::Luma), 200.0f, 50.0f, ArgbPixel{});
    EXPECT_FLOAT_EQ(down.low, -kOpen);
    EXPECT_FLOAT_EQ(down.high, 200.0f);
    EXPECT_FLOAT_EQ(down.softness, 150.0f);
}

namespace {
// One pair of levels with the thresholds it must produce. In these rows Within goes with low +
// softness above 0, and AtOrBelow with a sum of 0 or less: 0 + 255 gives Within, -1448 + 150 gives
// AtOrBelow.
struct LevelsCase
{
    float black, white;
    // Integers, because the mask truncates the float settings. The variant is still chosen from
    // the floats: 0.5 + 0.4 is above 0 and gives Within, although low and softness both end up as
    // 0.
    int32_t variant, lowLevel, highLevel, softness;
    uint8_t softWeights;
    const char* why;
};
constexpr LevelsCase kLevelsCases[] = {
    {0, 255, V(SelectrixVariant::Within), 0, 1448, 255, 1, "full ramp"},
    {200, 50, V(SelectrixVariant::AtOrBelow), -1448, 200, 150, 1, "what Invert Mask gives for 50/200"},
    {0, 0, V(SelectrixVariant::AtOrBelow), 0, 1448, 0, 0, "softness 0 + low 0 is not above 0: hard"},
    {0.5f, 0.9f, V(SelectrixVariant::Within), 0, 1448, 0, 0, "float levels are truncated: hard Within"},
    {10, 0, V(SelectrixVariant::AtOrBelow), -1448, 10, 10, 1, "reversed levels"},
};
}  // namespace

TEST(SelectrixMask, LevelsConstructorThresholds)
{
    TestImage img(4, 3);
    for (const auto& c : kLevelsCases) {
        SCOPED_TRACE(c.why);
        SelectrixMask m(0, K(SelectrixKind::Luma), c.black, c.white, ArgbPixel{}, &img.world);
        EXPECT_EQ(m.ok, 1);
        EXPECT_EQ(m.kind, K(SelectrixKind::Luma));
        EXPECT_EQ(m.variant, c.variant);
        EXPECT_EQ(m.lowLevel, c.lowLevel);
        EXPECT_EQ(m.highLevel, c.highLevel);
        EXPECT_EQ(m.softness, c.softness);
        EXPECT_EQ(m.softWeights, c.softWeights);
        EXPECT_EQ(m.channelRows, 1);
        EXPECT_EQ(m.allChosen, 0);
        EXPECT_EQ(m.width, 4);
        EXPECT_EQ(m.height, 3);
        EXPECT_NE(m.hardRow, nullptr);
        EXPECT_NE(m.softRow, nullptr);
    }
}

TEST(SelectrixMask, DerivedChannelThresholds)
{
    TestImage img(2, 2);
    // The midpoint is (10 + 100) / 2 = 55 and the inner span is 100 - 30 = 70, one softness
    // shorter than the full span of 90. Low minus softness is -10, which shows that the thresholds
    // are not clamped to the 0 to 255 range.
    SelectrixMask m(0, MakeSettings(SelectrixKind::Red, 10.0f, 100.0f, 20.0f), &img.world);
    EXPECT_EQ(m.midLevel, 55);
    EXPECT_EQ(m.highPlusSoft, 120);
    EXPECT_EQ(m.highMinusSoft, 80);
    EXPECT_EQ(m.lowPlusSoft, 30);
    EXPECT_EQ(m.lowMinusSoft, -10);
    EXPECT_EQ(m.levelSpan, 90);
    EXPECT_EQ(m.midSpan, 45);
    EXPECT_EQ(m.innerSpan, 70);
    EXPECT_EQ(m.lowLevel256, 2560);
    EXPECT_EQ(m.highLevel256, 25600);
}

TEST(SelectrixMask, RgbDiffTriplesTheLevelsButNotTheSoftness)
{
    TestImage img(2, 2);
    // Levels 10 and 20 become 30 and 60. With the softness left at 5, the ramp covers only 5 / 3
    // of an original level.
    SelectrixMask m(0, MakeSettings(SelectrixKind::RGBDiff, 10.0f, 20.0f, 5.0f), &img.world);
    EXPECT_EQ(m.lowLevel, 30);
    EXPECT_EQ(m.highLevel, 60);
    EXPECT_EQ(m.softness, 5);  // only the levels are tripled, not the softness
}

namespace {
// Settings whose outcome can be known without looking at a pixel, and the kind the constructor
// must put in their place. The names read backwards at first: None means no restriction, so
// everything is chosen, while Nothing chooses no pixel.
struct FixupCase
{
    SelectrixKind kind;
    float low, high, softness;
    uint8_t invert;
    int32_t expectedKind;
    const char* why;
};
// Two rules meet here. A range that covers its whole domain becomes None, or Nothing when
// inverted; a range whose high is not above its low becomes Nothing, or None when inverted. For
// Red the domain ends at 256, not 255, so the inverted range 0 to 255 stays an ordinary Red mask.
constexpr FixupCase kFixups[] = {
    {SelectrixKind::Hue, 0, 360, 0, 0, K(SelectrixKind::None), "hue band covering the circle"},
    {SelectrixKind::Hue, 0, 400, 0, 1, K(SelectrixKind::Nothing), "inverted hue band wider than the circle"},
    {SelectrixKind::Hue, 10, 100, 0, 0, K(SelectrixKind::Hue), "ordinary hue band"},
    {SelectrixKind::Red, 0, 256, 0, 1, K(SelectrixKind::Nothing), "outside of the whole range is empty"},
    {SelectrixKind::Red, -0.0f, 300, 0, 1, K(SelectrixKind::Nothing), "negative zero counts as zero"},
    {SelectrixKind::Red, 0, 255, 0, 1, K(SelectrixKind::Red), "255 leaves the level 255 outside"},
    {SelectrixKind::Red, 50, 50, 0, 0, K(SelectrixKind::Nothing), "empty range"},
    {SelectrixKind::Red, 60, 50, 0, 0, K(SelectrixKind::Nothing), "reversed range"},
    {SelectrixKind::Red, 60, 50, 0, 1, K(SelectrixKind::None), "inverted empty band: everything"},
    {SelectrixKind::Oval, 5, 5, 0, 0, K(SelectrixKind::Nothing), "shape without extent"},
};
}  // namespace

TEST(SelectrixMask, ConstructorFixUps)
{
    TestImage img(3, 3);
    for (const auto& c : kFixups) {
        SCOPED_TRACE(c.why);
        SelectrixMask m(0, MakeSettings(c.kind, c.low, c.high, c.softness, c.invert), &img.world);
        EXPECT_EQ(m.kind, c.expectedKind);
        EXPECT_EQ(m.allChosen, c.expectedKind == K(SelectrixKind::None) ? 1 : 0);
        // Nothing is served by the channel path, so a kind that began as a shape, like the Oval
        // row, must have its shape flag cleared as well.
        if (c.expectedKind == K(SelectrixKind::Nothing)) {
            EXPECT_EQ(m.channelRows, 1);
            EXPECT_EQ(m.shapeRows, 0);
        }
        EXPECT_EQ(m.ok, 1);
    }
}

TEST(SelectrixMask, HueLevelsFormAlwaysChoosesEverything)
{
    // The levels form puts one end of the band at the open level 1448, so every hue band spans
    // more than the whole circle.
    TestImage img(2, 2);
    // The narrowest span here comes from 128/128: 1448 - 128 = 1320, still far more than 360. The
    // reversed pair 200/50 spans 200 + 1448 = 1648.
    const float levels[][2] = {{0, 255}, {50, 200}, {200, 50}, {255, 0}, {0, 0}, {128, 128}};
    for (const auto& l : levels) {
        SelectrixMask m(0, K(SelectrixKind::Hue), l[0], l[1], ArgbPixel{}, &img.world);
        EXPECT_EQ(m.kind, K(SelectrixKind::None)) << l[0] << "/" << l[1];
        EXPECT_EQ(m.allChosen, 1);
    }
}

TEST(SelectrixMask, UnknownKindsBecomeNothingWithZeroRows)
{
    // The pixels are light grey, so a kind wrongly treated as a luma or colour channel would
    // produce weights above 0 and fail the zero checks.
    TestImage img(5, 2, false, ArgbPixel{255, 200, 200, 200});
    for (int32_t kind : {10, 18, 50, 98, 100, -3}) {
        SCOPED_TRACE(kind);
        SelectrixMask m(0, SelectrixSettings(kind, 0.0f, 255.0f, ArgbPixel{}), &img.world);
        EXPECT_EQ(m.ok, 1);
        EXPECT_EQ(m.kind, K(SelectrixKind::Nothing));
        m.Prepare(0);
        // Nothing needs no weight plane, so Prepare leaves the pointer null and the row functions
        // have to cope without one.
        EXPECT_EQ(m.weights, nullptr);
        // Starts at 100 so that a zero proves the row was really multiplied and not just left
        // alone.
        int32_t row[5] = {100, 100, 100, 100, 100};
        m.MultiplyWeightRow(row, 0);
        for (int32_t v : row) EXPECT_EQ(v, 0);
        m.FillHardRow(0);
        m.FillWeightRow(0);
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(m.hardRow[x], 0);
            EXPECT_EQ(m.softRow[x], 0);
        }
    }
}

TEST(SelectrixSettings, RegionForms)
{
    SelectrixSettings s;
    // The arguments are choice, top, left, bottom, right and blend. Choices 0 to 3 are inside
    // rectangle, outside rectangle, inside oval and outside oval; the values 4 and 255 both select
    // everything.
    s.SetRegion(4, 0, 0, 50, 100, 10);
    EXPECT_EQ(s.kind, K(SelectrixKind::None));
    s.SetRegion(255, 0, 0, 50, 100, 10);  // the host's 0 arrives as 255: All
    EXPECT_EQ(s.kind, K(SelectrixKind::None));
    for (int choice = 0; choice < 4; ++choice) {
        // Emptiness is judged on the corners themselves. The extents count both end pixels, so 10
        // to 10 would otherwise pass as a height of 1.
        s.SetRegion(choice, 10, 10, 10, 50, 5);  // no height
        EXPECT_EQ(s.kind, K(SelectrixKind::Nothing)) << choice;
        s.SetRegion(choice, 10, 50, 40, 50, 5);  // no width
        EXPECT_EQ(s.kind, K(SelectrixKind::Nothing)) << choice;
    }
    s.SetRegion(3, 0, 0, 50, 100, 7);
    EXPECT_EQ(s.kind, K(SelectrixKind::Oval));
    EXPECT_FLOAT_EQ(s.centerRow, 25.0f);
    EXPECT_FLOAT_EQ(s.centerColumn, 50.0f);
    EXPECT_FLOAT_EQ(s.aspect, 51.0f / 101.0f);
    EXPECT_EQ(s.aspectIsAmount, 0);
    EXPECT_FLOAT_EQ(s.high, 25.5f);  // half the shorter extent
    EXPECT_FLOAT_EQ(s.softness, 7.0f);
    // Low is minus the blend, so low + softness is 0 and the region has no lower ramp. A positive
    // sum would give a band with a hole around the centre.
    EXPECT_FLOAT_EQ(s.low, -7.0f);
    EXPECT_EQ(s.invert, 1);
    s.SetRegion(0, 0, 0, 100, 50, 0);  // taller than wide
    EXPECT_EQ(s.kind, K(SelectrixKind::Rectangle));
    EXPECT_FLOAT_EQ(s.high, 25.5f);
    EXPECT_EQ(s.invert, 0);
}

TEST(SelectrixMask, EmptyRegionIsACompleteNothingMask)
{
    TestImage img(20, 20);
    for (int choice = 0; choice < 4; ++choice) {
        SelectrixMask m;
        // An empty region still has to be a usable mask: both rows are allocated and the fill
        // calls write zeros, so callers need no special case.
        m.InitRegion(0, choice, 10, 10, 10, 50, 0, &img.world);
        EXPECT_EQ(m.kind, K(SelectrixKind::Nothing)) << choice;
        EXPECT_EQ(m.ok, 1);
        EXPECT_NE(m.hardRow, nullptr);
        EXPECT_NE(m.softRow, nullptr);
        m.Prepare(0);
        m.FillWeightRow(3);
        m.FillHardRow(3);
        EXPECT_EQ(m.softRow[0], 0);
        EXPECT_EQ(m.hardRow[0], 0);
    }
}

TEST(SelectrixMask, RegionWideShapeStretchesItsColumns)
{
    TestImage img(120, 60);
    SelectrixMask m;
    m.InitRegion(0, 2, 0, 0, 50, 100, 0, &img.world);
    EXPECT_EQ(m.kind, K(SelectrixKind::Oval));
    EXPECT_EQ(m.interlaced, 0);
    EXPECT_EQ(m.stretchColumns, 1);
    EXPECT_EQ(m.stretchRows, 0);
    // Column offsets are multiplied by the stretch, which turns the ellipse into a circle whose
    // radius is half the shorter side, 51 / 2 = 25.5 px.
    EXPECT_FLOAT_EQ(m.stretch, 51.0f / 101.0f);
    EXPECT_EQ(m.shapeHigh256, 6528);  // 25.5 px
    // The horizontal radius is the high level over the stretch: 50.5 px.
    EXPECT_NEAR(m.shapeHigh256 / m.stretch / 256.0, 50.5, 1e-4);
    EXPECT_EQ(m.variant, V(SelectrixVariant::AtOrBelow));
}

TEST(SelectrixMask, RegionVariantsAndEdgeWidth)
{
    TestImage img(60, 60);
    SelectrixMask inside;
    inside.InitRegion(0, 2, 10, 10, 50, 50, 0, &img.world);
    EXPECT_EQ(inside.variant, V(SelectrixVariant::AtOrBelow));
    EXPECT_EQ(inside.shapeHigh256, 5248);
    // 1.66 x 256 = 424.96 is truncated to 424, and the inner edge is 5248 - 424 = 4824.
    EXPECT_EQ(inside.shapeHighPlusEdge256 - inside.shapeHigh256, 424);  // 1.66 px for the Oval
    EXPECT_EQ(inside.shapeHighMinusEdge256, 4824);
    SelectrixMask outside;
    outside.InitRegion(0, 1, 10, 10, 50, 50, 3, &img.world);
    EXPECT_EQ(outside.kind, K(SelectrixKind::Rectangle));
    EXPECT_EQ(outside.variant, V(SelectrixVariant::Above));
    EXPECT_EQ(outside.shapeHighPlusEdge256 - outside.shapeHigh256, 1024);  // blend 3 + one pixel
}

TEST(SelectrixMask, InsideRectangleCoveringTheImageChoosesEverything)
{
    const int w = 40, h = 30;
    TestImage img(w, h);
    SelectrixMask covered;
    // The region reaches 20 px past the image on each side. A blend of 10 keeps its ramp outside
    // the image, so the mask is the same as choosing everything; the blend of 30 below reaches 10
    // px into it and must stay a Rectangle.
    covered.InitRegion(0, 0, -20, -20, h + 20, w + 20, 10, &img.world);
    EXPECT_EQ(covered.kind, K(SelectrixKind::None));
    EXPECT_EQ(covered.allChosen, 1);
    SelectrixMask soft;
    soft.InitRegion(0, 0, -20, -20, h + 20, w + 20, 30, &img.world);
    EXPECT_EQ(soft.kind, K(SelectrixKind::Rectangle));
    SelectrixMask outside;  // only the Inside Rectangle takes the shortcut
    outside.InitRegion(0, 1, -20, -20, h + 20, w + 20, 10, &img.world);
    EXPECT_EQ(outside.kind, K(SelectrixKind::Rectangle));
}

TEST(SelectrixMask, ReversedCornersStayEmptyEvenWithAHugeBlend)
{
    // All four shortcut tests hold for these corners, but the region is empty.
    TestImage img(100, 100);
    SelectrixMask m;
    // The emptiness test has to win over the covering shortcut, or a region without area would
    // select the whole image.
    m.InitRegion(0, 0, 1200, 1200, -1100, -1100, 1000, &img.world);
    EXPECT_EQ(m.kind, K(SelectrixKind::Nothing));
    EXPECT_EQ(m.allChosen, 0);
}

TEST(SelectrixMask, InitRegionTwiceReleasesTheFirstMask)
{
    TestImage img(16, 16);
    // Taken after the image exists, so the count covers the blocks of the mask alone.
    const int before = FxAllocLiveBlocks();
    SelectrixMask m;
    m.InitRegion(0, 2, 2, 2, 12, 12, 1, &img.world);
    m.Prepare(0);
    m.InitRegion(0, 0, 2, 2, 12, 12, 1, &img.world);
    EXPECT_EQ(m.prepared, 0);
    EXPECT_EQ(m.kind, K(SelectrixKind::Rectangle));
    // Destroying the mask by hand lets the block count be read while m is still in scope. The
    // placement new that follows gives the automatic destructor a live object again.
    m.~SelectrixMask();
    EXPECT_EQ(FxAllocLiveBlocks(), before);
    ::new (static_cast<void*>(&m)) SelectrixMask();
}

TEST(SelectrixMask, GetBoundsOfAnInsideOval)
{
    TestImage img(200, 200);
    SelectrixMask m;
    m.InitRegion(0, 2, 80, 80, 120, 120, 0, &img.world);  // centre 100, high 20.5
    ASSERT_EQ(m.shapeHigh256, 5248);
    Rect r;
    // The oval spans 100 - 20.5 = 79.5 to 120.5. Left and top round down, right and bottom round
    // up, and the latter two are exclusive, as the full 200 x 200 rectangle below shows.
    m.GetBounds(r);
    EXPECT_EQ(r.left, 79);
    EXPECT_EQ(r.right, 121);
    EXPECT_EQ(r.top, 79);
    EXPECT_EQ(r.bottom, 121);

    SelectrixMask edge;
    edge.InitRegion(0, 2, -10, -10, 30, 30, 0, &img.world);  // clamped at 0
    edge.GetBounds(r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);

    SelectrixMask outside;  // an Outside region can choose anything
    outside.InitRegion(0, 3, 80, 80, 120, 120, 0, &img.world);
    outside.GetBounds(r);
    EXPECT_EQ(r, (Rect{0, 0, 200, 200}));
    SelectrixMask channel(0, K(SelectrixKind::Red), 0, 255, ArgbPixel{}, &img.world);
    channel.GetBounds(r);
    EXPECT_EQ(r, (Rect{0, 0, 200, 200}));
}

TEST(SelectrixMask, RowAllocationFailureLeavesTheMaskNotReady)
{
    TestImage img(8, 8);
    for (int nth : {1, 2}) {
        SCOPED_TRACE(nth);
        const int before = FxAllocLiveBlocks();
        {
            // 1 makes the first row fail and 2 the second. In the second case the first row was
            // already obtained, and the constructor has to give it back.
            FxAllocFailNth(nth);
            SelectrixMask m(0, K(SelectrixKind::Luma), 0, 255, ArgbPixel{}, &img.world);
            FxAllocResetFailures();
            EXPECT_EQ(m.ok, 0);
            EXPECT_EQ(m.hardRow, nullptr);
            EXPECT_EQ(m.softRow, nullptr);
            EXPECT_EQ(FxAllocLiveBlocks(), before);  // the row that was obtained is freed
            // Every operation answers as Nothing and touches no row.
            m.Prepare(0);
            EXPECT_EQ(m.weights, nullptr);
            int32_t row[8] = {9, 9, 9, 9, 9, 9, 9, 9};
            m.MultiplyWeightRow(row, 2);
            EXPECT_EQ(row[0], 0);
            EXPECT_EQ(row[7], 0);
            m.FillWeightRow(0);
            m.FillHardRow(0);
            // Filled with a colour other than black, so a black pixel proves that the function
            // wrote its output even for a mask that is not ready.
            TestImage out(8, 8, false, ArgbPixel{255, 9, 9, 9});
            SelectrixMask* list[] = {&m};
            ShowPixelsChosen(list, 1, &out.world);
            EXPECT_EQ(out.At(3, 3), BlackPixel);
        }
        // Checked after the inner scope, so it also covers the destructor of a mask that was only
        // partly built.
        EXPECT_EQ(FxAllocLiveBlocks(), before);
    }
}

TEST(SelectrixMask, WedgeTableAllocationFailureLeavesTheMaskNotReady)
{
    TestImage img(8, 8);
    SelectrixSettings s = MakeSettings(SelectrixKind::Wedge, 10, 80, 5);
    s.centerRow = s.centerColumn = 4;
    FxAllocFailNth(3);  // after the two rows
    SelectrixMask m(0, s, &img.world);
    FxAllocResetFailures();
    EXPECT_EQ(m.ok, 0);
    EXPECT_EQ(m.wedgeRows, nullptr);
    m.FillWeightRow(1);  // must not touch the missing table
    int32_t row[8] = {5, 5, 5, 5, 5, 5, 5, 5};
    m.MultiplyWeightRow(row, 1);
    EXPECT_EQ(row[4], 0);
}

TEST(SelectrixMask, WithoutASourceEverythingIsEmpty)
{
    SelectrixMask m(0, K(SelectrixKind::Luma), 0, 255, ArgbPixel{}, nullptr);
    EXPECT_EQ(m.ok, 1);
    EXPECT_EQ(m.width, 0);
    m.Prepare(0);
    m.FillWeightRow(0);
    int32_t row[2] = {7, 7};
    // The count is passed explicitly because the mask's own width is 0 without a source.
    m.MultiplyWeightRow(row, 0, 2);
    EXPECT_EQ(row[0], 0);
    SelectrixMask defaulted;
    EXPECT_EQ(defaulted.kind, K(SelectrixKind::Nothing));
}
