/*
 * Lights small layers held in memory and compares the result with numbers worked out by hand, with
 * a separate plain model, and with slower forms of the same arithmetic. Geometry and WhiteLight
 * supply the settings, BandFixture owns the host and both layers, and its Make builds a light on
 * them. The geometry tests read the rows, spans and fixed-point widths the light has as soon as it
 * is built; the others call Render and look at the output, the progress calls or the error left in
 * the host. The later tests compare intensity rows from ComputeIntensityRow directly, without a
 * frame. The fixture has to outlive its light, because Render takes no arguments and works on the
 * layers given at construction.
 */
#include "effect/band_light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "effect/band_light_model.h"
#include "effect/light_test_support.h"
#include "effect/light_math.h"
#include "effect/profile_rows.h"
#include "image/cpu_features.h"
#include "image/int_plane.h"

namespace {

// The edge direction follows the light's direction, so a test that turns the light turns the edge
// kernel with it. Shape 0.25 is the straight line, which lets a test predict half intensity
// halfway through the soft edge. Falloff is set to 100 here, and a test that wants fading behind
// the centre lowers it afterwards.
LightParams Geometry(float centerX, float centerY, float direction, float coneHalfWidth, float centerFraction = 0.5f,
                     float shape = 0.25f)
{
    LightParams p;
    p.centerX = centerX;
    p.centerY = centerY;
    p.direction = direction;
    p.edgeDirection = direction;
    p.coneHalfWidth = coneHalfWidth;
    p.centerFraction = centerFraction;
    p.shape = shape;
    p.falloffDistance = 100.0f;
    return p;
}

// Intensity is on a scale where 256 is full: white over black then gives 255 x 256 >> 8 = 255.
// Ambient 100 leaves what the light does not reach as it was in the input, so a test with these
// defaults sees the light's contribution alone.
LightBlendParams WhiteLight(float intensity = 256.0f, float ambient = 100.0f)
{
    LightBlendParams b;
    b.lightColor = WhitePixel;
    b.intensity = intensity;
    b.ambient = ambient;
    return b;
}

// The output is stored in the opposite vertical order to the input, so code that carries a raw row
// offset from one layer to the other shows up even in the plain tests. The output starts
// transparent black, which tells a row that was never written from one copied from an opaque
// input.
struct BandFixture {
    TestHost host;
    TestImage in;
    TestImage out;
    BandFixture(int w, int h, ArgbPixel fill = BlackPixel, bool bottomUp = false)
        : in(w, h, fill, bottomUp), out(w, h, ClearPixel, !bottomUp)
    {
    }

    // Without a gel the input layer itself is passed in its place. No masks are passed either, so
    // a test that needs them has to call the constructor itself.
    BandLight Make(const LightParams& p, const LightBlendParams& b, TQXWorld* gel = nullptr,
                   SampleMode mode = SampleMode::Nearest)
    {
        return BandLight(&host, &in.world, &out.world, p, b, gel ? gel : &in.world, mode, nullptr, 0);
    }
};

// At direction 0 the band runs along the rows, so a row is lit over its full width or not at all.
// With the centre on row 5 and cone 2, rows 2 to 8 are lit: the cone plus one pixel of margin on
// each side. Spans are half open, hence an end of 5 for a layer 5 pixels wide.
TEST(BandLightGeometry, DirectionZeroLightsWholeRowsNearTheCentre)
{
    BandFixture f(5, 12);
    BandLight light = f.Make(Geometry(2.0f, 5.0f, 0.0f, 2.0f), WhiteLight());
    for (int y = 0; y < 12; ++y) {
        const bool lit = std::abs(y - 5) <= 3;  // |dy| <= cone + 1
        EXPECT_EQ(light.rowLit[y] != 0, lit) << y;
        if (lit) {
            EXPECT_EQ(light.spanStart[y], 0);
            EXPECT_EQ(light.spanEnd[y], 5);
        }
    }
}

TEST(BandLightGeometry, DirectionNinetyCentresEveryRowOnTheCentreColumn)
{
    BandFixture f(40, 3);
    BandLight light = f.Make(Geometry(20.0f, 1.0f, 90.0f, 4.0f), WhiteLight());
    // The float32 cosine of 90 degrees is -4.37e-8, not 0: the crossing column is 20 + 4.37e-8 x (1 - y),
    // a hair right of 20 above the centre and a hair left below, and truncation shows it.
    const int starts[3] = {15, 15, 14};
    for (int y = 0; y < 3; ++y) {
        EXPECT_TRUE(light.rowLit[y]);
        EXPECT_EQ(light.spanStart[y], starts[y]) << "20 - (4 + 1)";
        // The end is truncated like the start, so both shift together and the span keeps its 2 x
        // (4 + 1) = 10 columns: 15 to 25 in the first two rows, 14 to 24 in the last.
        EXPECT_EQ(light.spanEnd[y], starts[y] + 10);
    }
}

TEST(BandLightGeometry, AlmostHorizontalDirectionsLeaveFarRowsUnlitInsteadOfOverflowing)
{
    // At 180, -180 and 360 degrees the float32 sine is not 0: the centre line crosses far rows
    // millions of pixels away. Those rows are unlit, and no span leaves [-1, width].
    BandFixture f(8, 600);
    for (float direction : {180.0f, -180.0f, 360.0f, 720.0f}) {
        SCOPED_TRACE(direction);
        BandLight light = f.Make(Geometry(4.0f, 300.0f, direction, 2.0f), WhiteLight());
        for (int y = 0; y < 600; ++y) {
            // The bounds are checked on unlit rows too, where -1 is allowed as a start. A crossing
            // millions of pixels away must be limited before it is stored as a column, or it would
            // show here as a wild span.
            ASSERT_GE(light.spanStart[y], -1) << y;
            ASSERT_LE(light.spanEnd[y], 8) << y;
            if (std::abs(y - 300) > 3) {
                ASSERT_FALSE(light.rowLit[y]) << y;
            }
        }
        EXPECT_TRUE(light.rowLit[300]);
        EXPECT_EQ(light.spanStart[300], 0);
        EXPECT_EQ(light.spanEnd[300], 8);
        // No pixel is checked after this call. It makes the render walk the spans just tested, at
        // a height of 600 rows, which is past the first group of 512.
        light.Render();
    }
}

// The margin of one pixel would still give the centre row a span at cone 0, so this width has to
// be treated as a case of its own. As the output starts transparent and the input is opaque black,
// the last check also proves that unlit rows are copied and not skipped.
TEST(BandLightGeometry, ConeZeroLightsNothing)
{
    BandFixture f(4, 4);
    BandLight light = f.Make(Geometry(2.0f, 2.0f, 30.0f, 0.0f), WhiteLight());
    for (int y = 0; y < 4; ++y)
        EXPECT_FALSE(light.rowLit[y]);
    EXPECT_EQ(light.gelScale, 0);
    light.Render();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(f.out.At(x, y), BlackPixel) << "unlit rows copy the input";
}

// A centre fraction of 1 asks for a band without any soft edge, yet two pixels are kept. With cone
// 10 the inner half width is 10 - 2 = 8 px, or 2048 in 1/256 pixel, against an outer 2560. With
// cone 1.5 the same subtraction would go below zero, so the inner width stops at 0.
TEST(BandLightGeometry, SoftEdgeStaysTwoPixelsWide)
{
    BandFixture f(4, 4);
    BandLight full = f.Make(Geometry(2.0f, 2.0f, 0.0f, 10.0f, 1.0f), WhiteLight());
    EXPECT_EQ(full.innerHalfWidth, 8.0f);
    EXPECT_EQ(full.innerHalfWidth256, 2048);
    EXPECT_EQ(full.outerHalfWidth256, 2560);
    EXPECT_EQ(full.softWidth256, 512);
    BandLight narrow = f.Make(Geometry(2.0f, 2.0f, 0.0f, 1.5f, 1.0f), WhiteLight());
    EXPECT_EQ(narrow.innerHalfWidth, 0.0f);
}

TEST(BandLightGeometry, LowQualityMovesTheCentreHalfAPixelUpAndLeft)
{
    BandFixture f(4, 4);
    // The quality has to be in the host before Make, since the centre is already moved when the
    // constructor returns.
    f.host.quality = 1;
    BandLight light = f.Make(Geometry(2.0f, 3.0f, 0.0f, 1.0f), WhiteLight());
    EXPECT_EQ(light.centerX, 1.5f);
    EXPECT_EQ(light.centerY, 2.5f);
}

TEST(BandLightRender, CrossProfileFullInsideShapedToTheCone)
{
    // Direction 0, cone 4, Center % 50: inner 2 px (512), outer 1024, soft 512. At |dy| = 3,
    // k = (256 << 16) / 512 = 32768 -> table entry 512 of the straight line (shape 0.25) = 32768,
    // intensity 128: a white light over black gives 0 + (255 x 128 >> 8) = 127.
    BandFixture f(3, 13);
    BandLight light = f.Make(Geometry(1.0f, 6.0f, 0.0f, 4.0f, 0.5f, 0.25f), WhiteLight());
    ASSERT_TRUE(light.ready);
    light.Render();
    // The soft zone runs from c = 512 to c = 1024 in 1/256 pixel. At dy 2 the distance is exactly
    // 512 and the light is still full; at dy 3 the remainder is 1024 - 768 = 256; at dy 4 the
    // distance equals the outer width and nothing is left. Both signs are run because the profile
    // has to depend on the distance alone.
    const struct {
        int dy;
        uint8_t grey;
    } rows[] = {{0, 255}, {1, 255}, {2, 255}, {3, 127}, {4, 0}, {5, 0}, {6, 0}};
    for (const auto& r : rows) {
        for (int sign : {-1, 1}) {
            const int y = 6 + sign * r.dy;
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(f.out.At(x, y), ArgbPixel(255, r.grey, r.grey, r.grey)) << "dy " << sign * r.dy;
        }
    }
}

TEST(BandLightRender, AmbientDimsEverythingOutsideTheLight)
{
    // Ambient 50: unlit rows and unlit pixels of lit rows keep half their colour.
    BandFixture f(3, 9, ArgbPixel(255, 200, 200, 200));
    // Cone 1 with its margin lights rows 2 to 6, but the profile has ended one pixel from the
    // centre. Row 0 therefore goes through the road for unlit rows and row 6 through the road for
    // lit rows with intensity 0, and the two must dim alike: 200 to 100.
    BandLight light = f.Make(Geometry(1.0f, 4.0f, 0.0f, 1.0f, 0.0f), WhiteLight(256.0f, 50.0f));
    light.Render();
    EXPECT_EQ(f.out.At(0, 0), ArgbPixel(255, 100, 100, 100));
    EXPECT_EQ(f.out.At(1, 4), ArgbPixel(255, 255, 255, 255)) << "the centre row is fully lit";
    EXPECT_EQ(f.out.At(1, 6), ArgbPixel(255, 100, 100, 100)) << "lit row, intensity 0: the dimmed source";
}

TEST(BandLightRender, FalloffFadesBehindTheCentre)
{
    // Width 12 and Falloff 10: L = 1 + 12 x 110 / 640 = 3.0625 px, 784 in 24.8. Direction 0, so
    // "behind" is the distance to the left of the centre column.
    BandFixture f(12, 3);
    // The cone's inner half is 2 px here and the tested row is the centre row, so the cross
    // profile is full and any change along x comes from the falloff. One pixel behind, (784 - 256)
    // / 784 in 16.16 is 44136, the intensity is 172 and the red value 171. Entry 3 is the last
    // above zero, with 16 / 784, and entry 4 closes the table with 0.
    LightParams p = Geometry(6.0f, 1.0f, 0.0f, 4.0f, 1.0f, 0.25f);
    p.falloffDistance = 10.0f;
    BandLight light = f.Make(p, WhiteLight());
    EXPECT_EQ(light.falloffLength, 784);
    EXPECT_TRUE(light.falloffOn);
    EXPECT_EQ(light.falloffCount, 5) << "min(trunc(6), trunc(3.06)) + 2";
    EXPECT_EQ(light.falloffTable[0], 65536);
    EXPECT_EQ(light.falloffTable[1], static_cast<int32_t>(528.0 / 784.0 * 65536.0));
    EXPECT_EQ(light.falloffTable[4], 0);
    light.Render();
    const int32_t f1 = static_cast<int32_t>(528.0 / 784.0 * 65536.0);
    const int i1 = (256 * f1) >> 16;  // one pixel behind
    EXPECT_EQ(f.out.At(6, 1).red, 255) << "at the centre";
    EXPECT_EQ(f.out.At(11, 1).red, 255) << "ahead of the centre";
    EXPECT_EQ(f.out.At(5, 1).red, (255 * i1) >> 8);
    EXPECT_EQ(f.out.At(2, 1).red, 0) << "4 px behind: past the length";
}

// Falloff 0 is the strongest setting, so the setting cannot be what turns it off in the first
// half. With the centre at x = -5 and the light pointing along +x, the whole layer lies ahead and
// there is nothing to fade. With the centre at x = 20 the whole layer lies behind, and the falloff
// must be on.
TEST(BandLightRender, FalloffOffWhenNoCornerLiesBehind)
{
    BandFixture f(8, 2);
    LightParams p = Geometry(-5.0f, 1.0f, 0.0f, 4.0f);
    p.falloffDistance = 0.0f;
    BandLight light = f.Make(p, WhiteLight());
    EXPECT_FALSE(light.falloffOn);
    LightParams ahead = Geometry(20.0f, 1.0f, 0.0f, 4.0f);
    ahead.falloffDistance = 0.0f;
    BandLight on = f.Make(ahead, WhiteLight());
    EXPECT_TRUE(on.falloffOn) << "the centre beyond the layer in the light's direction";
    EXPECT_EQ(on.falloffLength, 256) << "Falloff 0: one pixel";
}

TEST(BandLightRender, StopBeforeRowSixtyFourLeavesTheRestTransparent)
{
    // Calls: row 0 before and after (1, 2), rows 1..63 after (3..65), row 64 before (66).
    BandFixture f(2, 70);
    f.host.stopAtCall = 66;
    BandLight light = f.Make(Geometry(1.0f, 35.0f, 0.0f, 100.0f), WhiteLight());
    light.Render();
    // The count equals the call that answered stop, so the host is not asked again afterwards.
    // Rows already finished stay in the output, and row 64 and those after it keep the transparent
    // fill of the fixture.
    EXPECT_EQ(f.host.progressCalls, 66);
    EXPECT_EQ(f.out.At(0, 63), WhitePixel);
    EXPECT_EQ(f.out.At(0, 64), ClearPixel);
    EXPECT_EQ(f.out.At(1, 69), ClearPixel);
    EXPECT_EQ(f.host.lastError, 1);
}

// The input is white and lies inside the cone, so both a copy and a lit frame would come out
// white. Black shows that the edge view replaces the picture even when no edge map contributes to
// it.
TEST(BandLightRender, ViewEdgesOnlyWithoutEdgesIsOpaqueBlack)
{
    BandFixture f(3, 3, WhitePixel);
    LightParams p = Geometry(1.0f, 1.0f, 0.0f, 10.0f);
    p.viewEdgesOnly = 1;
    BandLight light = f.Make(p, WhiteLight());
    light.Render();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(f.out.At(x, y), BlackPixel);
}

// A layer bright on the left and dark on the right, lit along +x: the compass kernel gives
// -76500 at the two columns beside the step (255 x -300), the threshold keeps -(v >> 6) = 1196.
struct StepFixture : BandFixture {
    // The right colour fills the whole layer first, then columns 0 to 3 are overwritten, which
    // puts the step between columns 3 and 4. The shift rounds downward: -76500 / 64 is -1195.3,
    // which becomes -1196, so the kept value is 1196 and not 1195. Columns away from the step are
    // flat and respond with 0.
    StepFixture(ArgbPixel left, ArgbPixel right) : BandFixture(8, 4, right)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                in.At(x, y) = left;
    }
};

// The grey is the map value times Edge Intensity, shifted by 8: 10 x 1196 = 11960 gives 46. The
// cone of 100 covers the layer at full white light, so grey 0 away from the step also proves that
// the band itself is left out of this view.
TEST(BandLightEdges, ViewEdgesOnlyShowsTheEdgeMapAsGrey)
{
    StepFixture f(WhitePixel, BlackPixel);
    LightParams p = Geometry(4.0f, 2.0f, 0.0f, 100.0f);
    p.viewEdgesOnly = 1;
    p.edgeChannel = EdgeChannel::Red;
    p.edgeIntensity = 10.0f;
    BandLight light = f.Make(p, WhiteLight());
    light.Render();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint8_t g = (x == 3 || x == 4) ? (10 * 1196) >> 8 : 0;
            EXPECT_EQ(f.out.At(x, y), ArgbPixel(255, g, g, g)) << x << "," << y;
        }
    }
}

// Both sides have the same colour and differ in alpha alone, so a response can come from no other
// channel. With intensity 0 the band adds nothing, and columns 2 and 5 keep their input exactly.
TEST(BandLightEdges, EdgesFromAlphaLightAndRaiseTheAlpha)
{
    // Intensity 0, Edge Intensity 10 (edge strength 10): I = (10 x 1196) >> 6 = 186 beside the step.
    StepFixture f(BlackPixel, ClearPixel);
    LightParams p = Geometry(4.0f, 2.0f, 0.0f, 100.0f);
    p.edgeChannel = EdgeChannel::Alpha;
    p.edgeIntensity = 10.0f;
    BandLight light = f.Make(p, WhiteLight(0.0f));
    ASSERT_TRUE(light.edgesFromAlpha);
    light.Render();
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(f.out.At(2, y), BlackPixel);
        EXPECT_EQ(f.out.At(3, y), ArgbPixel(255, 185, 185, 185)) << "255 x 186 >> 8; alpha capped";
        EXPECT_EQ(f.out.At(4, y), ArgbPixel(186, 255, 255, 255)) << "clear source takes the light; alpha 0 + 186";
        EXPECT_EQ(f.out.At(5, y), ClearPixel);
    }
}

// Gel modes: a gel of 4 x 8 whose row r is (255, 10 r, 0, 0), cone 4 -> gelScale 65536, so the
// across distance in 24.8 is the gel row offset from its centre row 4.
struct GelFixture : BandFixture {
    TestImage gel{4, 8, BlackPixel};
    GelFixture() : BandFixture(3, 11)
    {
        for (int r = 0; r < 8; ++r)
            for (int x = 0; x < 4; ++x)
                gel.At(x, r) = ArgbPixel(255, static_cast<uint8_t>(10 * r), static_cast<uint8_t>(20 * r),
                                         static_cast<uint8_t>(20 * r));
    }
};

// Centre fraction 1 at cone 4 leaves an inner half width of 2 px, so the loop stays within two
// rows of the centre, where the intensity is full and the gel colour arrives unscaled. The offset
// keeps its sign here: dy -2 reads gel row 2 and gives (20, 40, 40), dy +2 reads row 6 and gives
// (60, 120, 120).
TEST(BandLightGel, GelColoursTheBandFromTheGelsMiddleColumn)
{
    GelFixture f;
    LightBlendParams b = WhiteLight();
    b.gelMode = GelMode::Gel;
    BandLight light = f.Make(Geometry(1.0f, 5.0f, 0.0f, 4.0f, 1.0f), b, &f.gel.world);
    EXPECT_EQ(light.gelScale, 65536);
    light.Render();
    for (int dy = -2; dy <= 2; ++dy) {
        const int r = 4 + dy;
        EXPECT_EQ(f.out.At(1, 5 + dy), ArgbPixel(255, 10 * r, 20 * r, 20 * r)) << dy;
    }
}

// Unlike the coloured gel, this mode reads the gel by the absolute distance, so the rows above and
// below the centre match. At dy -2 and at dy +2 it is gel row 6 with grey 120: intensity 120, and
// 255 x 120 >> 8 = 119.
TEST(BandLightGel, LumaGelScalesTheIntensityByTheGelsLuma)
{
    GelFixture f;
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 4; ++x)
            f.gel.At(x, r) = ArgbPixel(255, static_cast<uint8_t>(20 * r), static_cast<uint8_t>(20 * r),
                                       static_cast<uint8_t>(20 * r));
    LightBlendParams b = WhiteLight();
    b.gelMode = GelMode::LumaGel;
    BandLight light = f.Make(Geometry(1.0f, 5.0f, 0.0f, 4.0f, 1.0f), b, &f.gel.world);
    light.Render();
    // Row 4 + |dy| of the gel, grey 20 r: L = 256 x 20 r, intensity (L x 256) >> 16 = 20 r.
    for (int dy = -2; dy <= 2; ++dy) {
        const int i = 20 * (4 + std::abs(dy));
        const uint8_t g = static_cast<uint8_t>((255 * i) >> 8);
        EXPECT_EQ(f.out.At(1, 5 + dy), ArgbPixel(255, g, g, g)) << dy;
    }
}

// The matte has the size of the layer and is read at the pixel's own position, with neither the
// cone nor the direction in play. Rows 4 and 5 are within the inner half width, so its colours
// come through unchanged. Both lights draw into the same output, so the first one's pixels have to
// be checked before the second renders.
TEST(BandLightGel, MatteColoursEachPixelFromTheSamePixelOfTheMatte)
{
    GelFixture f;
    TestImage matte(3, 11, BlackPixel);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 3; ++x)
            matte.At(x, y) = ArgbPixel(255, static_cast<uint8_t>(20 * y), static_cast<uint8_t>(x), 7);
    LightBlendParams b = WhiteLight();
    b.gelMode = GelMode::Matte;
    BandLight light = f.Make(Geometry(1.0f, 5.0f, 0.0f, 4.0f, 1.0f), b, &matte.world);
    light.Render();
    EXPECT_EQ(f.out.At(2, 5), matte.At(2, 5));
    EXPECT_EQ(f.out.At(0, 4), matte.At(0, 4));

    LightBlendParams lm = WhiteLight();
    lm.gelMode = GelMode::LumaMatte;
    matte.At(2, 5) = ArgbPixel(255, 100, 100, 100);  // luma 25600: intensity 100
    BandLight luma = f.Make(Geometry(1.0f, 5.0f, 0.0f, 4.0f, 1.0f), lm, &matte.world);
    luma.Render();
    EXPECT_EQ(f.out.At(2, 5), ArgbPixel(255, 99, 99, 99)) << "255 x 100 >> 8";
}

// Each fixture stores its output the other way round from its input, so the two frames cover both
// mixed pairs. The slanted light, fractional centre, falloff and ambient make the result depend on
// the row, which would expose a row counted from the wrong end.
TEST(BandLightRender, BottomUpAndTopDownStorageGiveTheSamePicture)
{
    BandFixture up(7, 9, ArgbPixel(180, 30, 60, 90), true);
    BandFixture down(7, 9, ArgbPixel(180, 30, 60, 90), false);
    LightParams p = Geometry(3.3f, 4.1f, 33.0f, 3.0f, 0.3f, 0.1f);
    p.falloffDistance = 20.0f;
    LightBlendParams b = WhiteLight(300.0f, 70.0f);
    b.applyMode = 15;
    b.mix = 200.0f;
    b.shadowTransparent = 1;
    BandLight a = up.Make(p, b);
    BandLight c = down.Make(p, b);
    a.Render();
    c.Render();
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(up.out.At(x, y), down.out.At(x, y)) << x << "," << y;
}

}  // namespace

#include "select/selectrix_mask.h"

namespace {

TEST(BandLightMasks, BothMasksWeightTheIntensities)
{
    // Selection: Red from level 128 (a hard mask: red 200 chosen, red 0 not); region: All.
    BandFixture f(4, 3);
    // The red values are painted before the masks are made from this layer, as the selection takes
    // its weights from them.
    for (int y = 0; y < 3; ++y) {
        f.in.At(0, y) = ArgbPixel(255, 200, 0, 0);
        f.in.At(1, y) = ArgbPixel(255, 200, 0, 0);
    }
    // Equal black and white levels leave no ramp between them, which is what makes the mask hard:
    // a pixel has weight 256 or 0. The cone of 100 lights every pixel fully, so the difference
    // between column 0 and column 3 comes from the masks.
    SelectrixMask selection(0, static_cast<int32_t>(SelectrixKind::Red), 128.0f, 128.0f, BlackPixel, &f.in.world);
    SelectrixMask region;
    region.InitRegion(0, 4, 0.0f, 0.0f, 3.0f, 4.0f, 0.0f, &f.in.world);
    ASSERT_TRUE(selection.ok);
    selection.Prepare(0);
    region.Prepare(0);
    SelectrixMask* masks[2] = {&selection, &region};
    BandLight light(&f.host, &f.in.world, &f.out.world, Geometry(2.0f, 1.0f, 0.0f, 100.0f), WhiteLight(),
                    &f.in.world, SampleMode::Nearest, masks, 2);
    light.Render();
    EXPECT_EQ(f.out.At(0, 1), WhitePixel) << "chosen: fully lit";
    EXPECT_EQ(f.out.At(3, 1), BlackPixel) << "not chosen: weight 0 leaves the source";
}

}  // namespace

#include "global_memory.h"
#include "message_box.h"

namespace {

TEST(BandLightEdges, PreBlurTakesNoImageMemory)
{
    // The blurred input and the blur's row pass take no image memory of their own: with every
    // image allocation failing, the pre-blurred edges are those of a frame without failures, and
    // nothing is reported. Without the pre-blur the edges differ (the blur is not skipped).
    LightParams p = Geometry(4.0f, 2.0f, 0.0f, 100.0f);
    p.viewEdgesOnly = 1;
    p.edgeChannel = EdgeChannel::Red;
    p.edgeIntensity = 10.0f;
    // Three fixtures are needed because each light writes to its fixture's output and all three
    // frames are compared at the end. This one is built and rendered before the pre-blur is set in
    // the shared settings.
    StepFixture plain(WhitePixel, BlackPixel);
    BandLight unblurred = plain.Make(p, WhiteLight());
    unblurred.Render();

    p.edgePreBlur = 4.0f;
    StepFixture normal(WhitePixel, BlackPixel);
    BandLight reference = normal.Make(p, WhiteLight());
    reference.Render();

    StepFixture f(WhitePixel, BlackPixel);
    BandLight light = f.Make(p, WhiteLight());
    // Failures are switched on only after the light is built, so they reach the allocations of the
    // render and not those of the constructor. They are switched off again before the checks, so
    // that nothing after this frame runs with failing memory.
    FxRecordAlerts(true);
    FxGlobalFailAllocations(true);
    light.Render();
    FxGlobalResetFailures();
    const auto alerts = FxTakeRecordedAlerts();
    FxRecordAlerts(false);
    EXPECT_EQ(light.status, 0);
    EXPECT_TRUE(alerts.empty());
    bool blurred = false;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(f.out.At(x, y), normal.out.At(x, y)) << "the pre-blurred edges";
            blurred |= normal.out.At(x, y) != plain.out.At(x, y);
        }
    // Without this the comparison above would also hold if the blur were skipped in both frames.
    EXPECT_TRUE(blurred);
}

TEST(BandLightEdges, PreBlurAsksTheMaskedBlursStopChecks)
{
    // The masked blur asks before rows 0, 64 and 128 of a 130-row input; then the convolution
    // before and after lines 0, 64 and 128, then the rows; a stop answered in the blur's checks
    // ends the frame at the convolution's first check, which gets the same answer.
    struct Case
    {
        float preBlur;
        int32_t stopAtCall;
        int32_t calls;
    };
    // The rows make 130 calls after each row and 3 before rows 0, 64 and 128, the convolution
    // makes 6, and the blur 3 more: 139 calls without it and 142 with it. A pre-blur of 0.001
    // counts as none, since 128 x 0.001 truncates to 0. In the last case the second blur check
    // answers stop, the convolution asks once more, and the total is 3.
    const Case cases[] = {
        {0.0f, 0, 6 + 3 + 130}, {0.001f, 0, 6 + 3 + 130}, {2.0f, 0, 3 + 6 + 3 + 130}, {2.0f, 2, 2 + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.preBlur << " stop " << c.stopAtCall);
        BandFixture f(8, 130, WhitePixel);
        LightParams p = Geometry(4.0f, 60.0f, 0.0f, 100.0f);
        p.edgeIntensity = 10.0f;
        p.edgePreBlur = c.preBlur;
        f.host.stopAtCall = c.stopAtCall;
        BandLight light = f.Make(p, WhiteLight());
        light.Render();
        EXPECT_EQ(f.host.progressCalls, c.calls);
    }
}

// The edge map is built before the first light row, so a stop at the first call leaves no row lit
// or copied and the output stays transparent throughout.
TEST(BandLightEdges, StopInsideTheEdgeFilterEndsTheFrame)
{
    StepFixture f(WhitePixel, BlackPixel);
    LightParams p = Geometry(4.0f, 2.0f, 0.0f, 100.0f);
    p.edgeIntensity = 10.0f;
    f.host.stopAtCall = 1;
    BandLight light = f.Make(p, WhiteLight());
    light.Render();
    EXPECT_EQ(f.host.lastError, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(f.out.At(x, y), ClearPixel);
}

}  // namespace

namespace {

// The frame number `rendered` picks most settings through different remainders: the apply mode is
// 7 x frame modulo 23, so frame 5 gets mode 12 and any 23 frames in a row use all modes. Adding,
// dropping or reordering a direction, a centre or a gel mode therefore shifts the settings of the
// later frames, and with them both counts and the hash.
TEST(BandLightSweep, EveryDirectionModeAndGelStaysInsideTheImages)
{
    // For the sanitizer builds: odd sizes, centres on and off the layer, every feature on.
    const float directions[] = {0.0f, 90.0f, 180.0f, 270.0f, 360.0f, -90.0f, -360.0f, 33.3f, 137.0f, -211.0f, 35999.0f};
    const float centres[][2] = {{11.0f, 8.0f}, {-40.0f, 3.0f}, {500.0f, -300.0f}, {1.0e7f, 1.0e7f}};
    TestImage gel(9, 5, ArgbPixel(200, 50, 150, 250));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            gel.At(x, y) = ArgbPixel(static_cast<uint8_t>(40 * y), static_cast<uint8_t>(25 * x), 150, 250);
    // The model reads its images as HostImage, so the gel is copied pixel by pixel. The two copies
    // must stay equal, or the Luma Matte frames would differ for no fault of the light.
    HostImage gelImage;
    gelImage.width = 9;
    gelImage.height = 5;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            gelImage.pixels.push_back(gel.At(x, y));
    int rendered = 0;
    int modelled = 0;
    // FNV-1a over every output, pinned: the native, the 32-bit and the Windows builds must all
    // render these bytes.
    uint64_t hash = 14695981039346656037ull;
    for (float direction : directions) {
        for (const auto& c : centres) {
            for (int gelMode = 0; gelMode <= 4; ++gelMode) {
                const int mode = (rendered * 7) % 23;
                BandFixture f(23, 17, ArgbPixel(static_cast<uint8_t>(rendered * 13), 90, 160, 230),
                              rendered % 2 == 0);
                LightParams p = Geometry(c[0], c[1], direction, 0.5f + (rendered % 5) * 3.0f, 0.3f,
                                         (rendered % 4) * 0.5f);
                p.falloffDistance = static_cast<float>((rendered * 17) % 101);
                p.edgeIntensity = rendered % 3 == 0 ? 0.0f : 500.0f;
                p.edgeChannel = static_cast<EdgeChannel>(rendered % 5);
                p.edgePostBlur = static_cast<float>(rendered % 4);
                p.edgePreBlur = static_cast<float>(rendered % 3);
                LightBlendParams b = WhiteLight(512.0f, rendered % 2 ? 100.0f : 40.0f);
                b.applyMode = mode;
                b.mix = rendered % 3 == 1 ? 256.0f : 77.0f;
                b.shadowTransparent = rendered % 2;
                b.gelMode = static_cast<GelMode>(gelMode);
                BandLight light = f.Make(p, b, &gel.world, rendered % 2 ? SampleMode::Nearest : SampleMode::Bilinear);
                ASSERT_TRUE(light.ready);
                // The spans are asserted before Render, so a bad one ends the test before it is
                // used to address pixels. A start equal to the end is accepted and means an empty
                // span.
                for (int y = 0; y < 17; ++y) {
                    if (light.rowLit[y]) {
                        ASSERT_GE(light.spanStart[y], 0);
                        ASSERT_LE(light.spanStart[y], light.spanEnd[y]);
                        ASSERT_LE(light.spanEnd[y], 23);
                    }
                }
                light.Render();
                // Frames without edge light and with no gel or a Luma Matte: every pixel as the
                // plain model works it out.
                const bool modelledFrame = p.edgeIntensity == 0.0f && (gelMode == 0 || gelMode == 4);
                std::unique_ptr<band_light_model::ModelLight> model;
                HostImage input;
                if (modelledFrame) {
                    ++modelled;
                    band_light_model::ModelLight::Inputs in;
                    in.centerX = p.centerX;
                    in.centerY = p.centerY;
                    in.direction = p.direction;
                    in.cone = p.coneHalfWidth;
                    in.centerFraction = p.centerFraction;
                    in.shape = p.shape;
                    in.falloff = p.falloffDistance;
                    in.intensity = b.intensity;
                    in.ambient = b.ambient;
                    in.mix = b.mix;
                    in.mode = b.applyMode;
                    in.shadow = b.shadowTransparent != 0;
                    in.color = b.lightColor;
                    model = std::make_unique<band_light_model::ModelLight>(in);
                    input.width = 23;
                    input.height = 17;
                    for (int y = 0; y < 17; ++y)
                        for (int x = 0; x < 23; ++x)
                            input.pixels.push_back(f.in.At(x, y));
                }
                int32_t differ = 0;
                for (int y = 0; y < 17; ++y) {
                    for (int x = 0; x < 23; ++x) {
                        const ArgbPixel px = f.out.At(x, y);
                        if (model) {
                            int32_t i = 0;
                            const ArgbPixel want = model->Pixel(input, x, y, &i, gelMode == 4 ? &gelImage : nullptr);
                            // The counter goes up for each wrong pixel of the frame but only the
                            // first two are reported, so a broken mode does not print all 391
                            // pixels.
                            if (want != px && ++differ <= 2)
                                ADD_FAILURE() << "frame " << rendered << " pixel (" << x << ", " << y << ") intensity "
                                              << i << ": model (" << int(want.alpha) << ", " << int(want.red) << ", "
                                              << int(want.green) << ", " << int(want.blue) << ") light ("
                                              << int(px.alpha) << ", " << int(px.red) << ", " << int(px.green) << ", "
                                              << int(px.blue) << ")";
                        }
                        // The channels are fed in a fixed order and the pixels in picture order,
                        // not as raw memory, so neither the layout of a pixel in memory nor the
                        // bottom-up storage of every other frame enters the hash.
                        for (uint8_t byte : {px.alpha, px.red, px.green, px.blue})
                            hash = (hash ^ byte) * 1099511628211ull;
                    }
                }
                ++rendered;
            }
        }
    }
    EXPECT_EQ(rendered, 220);
    EXPECT_EQ(modelled, 30);
    // The value is recorded before it is compared, so the test report holds the new hash when the
    // pinned one no longer matches. One changed byte in any frame is enough to change it; the
    // model comparison above then helps to tell which pixels moved.
    RecordProperty("frames_hash", std::to_string(hash));
    EXPECT_EQ(hash, 9036810581744661530ull);
}

}  // namespace

namespace {

TEST(ExactDivider, MatchesPlainDivisionForEveryProfileDivisor)
{
    // The cross profile divides numerators below 2^30 by 1 .. 16384.
    for (uint32_t d = 1; d <= 16384; ++d) {
        const ExactDivider divide(d);
        const uint32_t top = (1u << 30) - 1;
        // A quotient changes only at multiples of the divisor, so the samples sit on multiples and
        // one below them, at the start, the middle and the end of the range. For d = 5 the last
        // multiple is 1073741820 with quotient 214748364, and the number below it must give
        // 214748363, where a reciprocal rounded slightly wrong would fail.
        const uint32_t ns[] = {0, 1, d - 1, d, d + 1, 2 * d - 1, top, top - 1, top - top % d, top - top % d - 1,
                               (top / d / 2) * d, (top / d / 2) * d - 1, 12345678u % (1u << 30)};
        for (uint32_t n : ns) {
            if (n > top)
                continue;
            ASSERT_EQ(divide(n), n / d) << n << " / " << d;
        }
    }
}

// The profile k by the three integer divisions and the floating-point one, chosen by the divisor.
int32_t PlainProfileK(int32_t num, int32_t den)
{
    // The numerator is below the divisor, so each integer branch keeps its shifted numerator under
    // 2^30 and inside 32 bits: 16383 << 16 just fits, and wider divisors shift by 14 or 12
    // instead. There the divisor is reduced by the same factor and rounded up, so k may come out a
    // little low but not above 65536. For 16384 / 16385 it is 65520, where the exact value is
    // about 65532. The expected rows must repeat this rounding, so the limits have to stay as they
    // are.
    if (den < 0x4000)
        return (num << 16) / den;
    if (den < 0x10000)
        return (num << 14) / ((den + 3) >> 2);
    if (den < 0x40000)
        return (num << 12) / ((den + 15) >> 4);
    return static_cast<int32_t>(num * 65536.0L / den);
}

TEST(BandLightRender, CrossProfileDivisionAtEachSoftWidthRange)
{
    // The widths sit on both sides of each limit in PlainProfileK. Centre fraction 0 puts the
    // inner width at 0, so the soft width is the whole cone, and dividing by 256 is exact in a
    // float. The few extra rows reach past the end of the light.
    for (int32_t soft : {100, 16383, 16384, 65535, 65536, 262143, 262144}) {
        SCOPED_TRACE(soft);
        const float cone = soft / 256.0f;
        const int rows = static_cast<int>(cone) + 4;
        BandFixture f(1, rows);
        BandLight light = f.Make(Geometry(0.0f, 0.3f, 0.0f, cone, 0.0f, 0.1f), WhiteLight());
        ASSERT_EQ(light.softWidth256, soft);
        ASSERT_EQ(light.innerHalfWidth256, 0);
        std::vector<int32_t> row(1);
        for (int y = 0; y < rows; ++y) {
            if (!light.rowLit[y])
                continue;
            light.ComputeIntensityRow(y, row.data());
            // The distance is cut toward zero before its sign is dropped: row 0 gives -76.8 and so
            // 76, row 1 gives 179.2 and so 179.
            const int32_t c = std::abs(static_cast<int32_t>((y - 0.3L) * 256.0L));
            int32_t expected = 256;
            if (c >= soft) {
                expected = 0;
            } else if (c > 0) {
                const int32_t k = PlainProfileK(soft - c, soft);
                // The table covers k from 0 to 65536 in 1024 steps, so 4 x k holds the entry in
                // its upper bits and the position between two entries in its low 8. For width 100
                // and c = 76, k is 15728 and v 62912: entry 245, then 192/256 of the way to entry
                // 246. Distance 0 is handled above, so k stays below 65536 and the read of the
                // next entry ends at 1024.
                const int32_t v = 4 * k;
                const int32_t* t = light.shapeTable;
                const int32_t s = t[v >> 8] + (((v & 255) * (t[(v >> 8) + 1] - t[v >> 8])) >> 8);
                expected = (256 * s) >> 16;
            }
            ASSERT_EQ(row[0], expected) << "row " << y;
        }
    }
}

}  // namespace

namespace {

TEST(BandLightEdges, EveryColourChannelAndTheThreshold)
{
    // White | black: every colour channel and the luma step by 255, so the response is -76500 and
    // -(v >> 6) = 1196; the threshold t = trunc(6.4 x threshold) is taken off: 10 -> 1132.
    const struct {
        // Alpha gives 0 because white and black are both opaque. The threshold is taken off the
        // value and does not merely cut small ones: 100 becomes 640 and leaves 556, so the grey
        // falls from 46 to 21.
        EdgeChannel channel;
        float threshold;
        int value;
    } cases[] = {{EdgeChannel::Luma, 0.0f, 1196}, {EdgeChannel::Green, 0.0f, 1196}, {EdgeChannel::Blue, 0.0f, 1196},
                 {EdgeChannel::Red, 10.0f, 1132},  {EdgeChannel::Red, 100.0f, 1196 - 640},
                 {EdgeChannel::Alpha, 0.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.channel));
        SCOPED_TRACE(c.threshold);
        StepFixture f(WhitePixel, BlackPixel);
        LightParams p = Geometry(4.0f, 2.0f, 0.0f, 100.0f);
        p.viewEdgesOnly = 1;
        p.edgeChannel = c.channel;
        p.edgeIntensity = 10.0f;
        p.edgeThreshold = c.threshold;
        BandLight light = f.Make(p, WhiteLight());
        light.Render();
        const uint8_t g = static_cast<uint8_t>((10 * c.value) >> 8);
        EXPECT_EQ(f.out.At(3, 1), ArgbPixel(255, g, g, g));
        EXPECT_EQ(f.out.At(4, 2), ArgbPixel(255, g, g, g));
        EXPECT_EQ(f.out.At(1, 1), BlackPixel);
    }
}

}  // namespace

namespace {

// Every lit row's intensities with the per-frame profile tables and with the per-pixel division
// they replace, for one set of settings.
void ExpectTablesGiveThePlainRows(BandFixture& f, const LightParams& p, const LightBlendParams& b, TQXWorld* gel)
{
    BandLight fast = f.Make(p, b, gel, SampleMode::Bilinear);
    BandLight plain = f.Make(p, b, gel, SampleMode::Bilinear);
    // Both lights are built alike and only then is the second one switched to the per-pixel road,
    // so a difference in the rows can come only from the tables.
    plain.profileTablesOn = 0;
    plain.gelRowsOn = 0;
    ASSERT_TRUE(fast.ready);
    // Render is not called here, so nothing has filled the edge maps. Both get the same numbers
    // from 0 to 4095, as the intensity rows add the edges in.
    if (fast.edgeMap != nullptr) {
        // The same edges in both, as a render builds them before the rows (values of a thresholded map).
        std::mt19937 rng(5);
        const int64_t count = int64_t{fast.edgeMap->rows} * fast.edgeMap->cols;
        for (int64_t i = 0; i < count; ++i)
            fast.edgeMap->values[i] = plain.edgeMap->values[i] = static_cast<int32_t>(rng() % 4096);
    }
    const int w = f.in.world.width;
    std::vector<int32_t> a(w), e(w);
    for (int y = 0; y < f.in.world.height; ++y) {
        if (!fast.rowLit[y])
            continue;
        // Both buffers start with the same odd value, so a column neither light writes stays
        // equal, while a column written by only one of them shows as a difference.
        std::fill(a.begin(), a.end(), -7);
        std::fill(e.begin(), e.end(), -7);
        fast.ComputeIntensityRow(y, a.data());
        plain.ComputeIntensityRow(y, e.data());
        ASSERT_EQ(a, e) << "row " << y;
        if (b.gelMode == GelMode::Gel) {
            std::vector<ArgbPixel> fastGel(w, ArgbPixel(1, 2, 3, 4)), plainGel(w, ArgbPixel(1, 2, 3, 4));
            fast.FillGelRow(fastGel.data(), y);
            plain.FillGelRow(plainGel.data(), y);
            ASSERT_EQ(fastGel, plainGel) << "gel row " << y;
        }
    }
}

TEST(BandLightProfileTables, RowsEqualThePerPixelDivision)
{
    BandFixture f(150, 90, ArgbPixel(200, 120, 60, 30));
    TestImage gel(40, 64, ArgbPixel(180, 90, 200, 40));
    // The seed is fixed, but the distribution's output and the order in which several random
    // arguments are drawn are left to the toolchain. The rounds may therefore differ between
    // builds, which is harmless as long as two lights are compared with each other and not with
    // pinned numbers.
    std::mt19937 rng(3);
    for (ArgbPixel& px : gel.pixels)
        px = ArgbPixel(static_cast<uint8_t>(rng() % 3 == 0 ? 255 : rng()), static_cast<uint8_t>(rng()),
                       static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int round = 0; round < 40; ++round) {
        // Narrow and wide soft edges (all four divisions), any direction, centres on and off the frame.
        const float cone = round % 5 == 0 ? 2.5f : 1.0f + unit(rng) * (round % 2 ? 1200.0f : 60.0f);
        LightParams p = Geometry(-40.0f + unit(rng) * 230.0f, -30.0f + unit(rng) * 150.0f, unit(rng) * 360.0f, cone,
                                 unit(rng), unit(rng) * 2.0f - 1.0f);
        if (round % 3 == 1)
            p.falloffDistance = unit(rng) * 60.0f;
        if (round % 4 == 2)
            p.edgeIntensity = 50.0f;
        LightBlendParams b = WhiteLight(1.0f + unit(rng) * 5000.0f);
        // The remainders are chosen to overlap. Rounds 3, 15, 27 and 39 get the very high
        // intensity and are all Luma Gel rounds, and each Gel round also has a falloff. Changing
        // one divisor can silently drop such a pair.
        if (round % 6 == 5 || round % 6 == 3)
            b.gelMode = GelMode::LumaGel;
        else if (round % 6 == 4)
            b.gelMode = GelMode::Gel;
        // Intensities from which the Luma Gel's 32-bit factor must step aside.
        if (round % 12 == 3)
            b.intensity = 40000.0f;
        SCOPED_TRACE(round);
        ExpectTablesGiveThePlainRows(f, p, b, &gel.world);
    }
}

TEST(BandLightProfileTables, ExactDistancesAtTheZoneEnds)
{
    // Direction 90: across is the column offset itself, so the row crosses c = inner and c = outer
    // exactly; soft edges of 16383, 16384 and 65536 (in 1/256 pixel) take each division.
    BandFixture f(600, 40);
    for (float soft256 : {16383.0f, 16384.0f, 65536.0f}) {
        // The inner half width is kept at 100 px by the fraction 100 / cone, and the wanted soft
        // width is added on top, so each value selects its division while the inner end stays at
        // columns 200 and 400.
        const float cone = 100.0f + soft256 / 256.0f;
        LightParams p = Geometry(300.0f, 20.0f, 90.0f, cone, 100.0f / cone);
        SCOPED_TRACE(soft256);
        ExpectTablesGiveThePlainRows(f, p, WhiteLight(512.0f), nullptr);
    }
}

}  // namespace

namespace {

TEST(BandLightProfileTables, ProfileRowLoopsEqualTheFormula)
{
    std::mt19937 rng(9);
    std::vector<int32_t> columnSin(300), values(1001);
    for (auto& v : columnSin) v = static_cast<int32_t>(rng() % 2000000) - 1000000;
    for (auto& v : values) v = static_cast<int32_t>(rng());
    for (bool avx2 : {false, true}) {
        if (avx2 && !UseAvx2())
            continue;
        for (int32_t across : {-1000000, -5, 0, 77777, (1 << 30) - 1}) {
            std::vector<int32_t> out(300, -1);
            // Only columns 3 to 296 may be written. That is 294 columns, not a multiple of the 8
            // values an AVX2 register holds, so the loop also has to finish a remainder without
            // touching the -1 on either side.
            ProfileRowWith(avx2, columnSin.data(), across, 2000, 1000, values.data(), out.data(), 3, 297);
            for (int x = 0; x < 300; ++x) {
                const int64_t c = std::llabs(int64_t{across} - columnSin[x]);
                // The table index is the distance less the inner width, held between 0 and the
                // last entry, so 1000 needs 1001 values. With across 0 and a column term of -2500
                // the distance is 2500 and entry 500 is read. The distance is taken in 64 bits
                // here, so the expected value cannot overflow.
                const int32_t expected = x < 3 || x >= 297 ? -1 : values[std::clamp<int64_t>(c - 2000, 0, 1000)];
                ASSERT_EQ(out[x], expected) << x;
            }
        }
    }
}

TEST(BandLightProfileTables, TheRowLoopTakesDistancesUpToItsBoundOnly)
{
    // At the largest terms it accepts, the distance 2^31 - 2 still reads the last entry; terms of
    // 2^30 could make it 2^31, whose absolute value stays negative in the loop's 32 bits.
    constexpr int32_t kTerm = (1 << 30) - 1;
    EXPECT_TRUE(ProfileRowFits(kTerm, kTerm));
    EXPECT_TRUE(ProfileRowFits(-kTerm, kTerm));
    EXPECT_FALSE(ProfileRowFits(int64_t{1} << 30, 0));
    EXPECT_FALSE(ProfileRowFits(-(int64_t{1} << 30), 0));
    EXPECT_FALSE(ProfileRowFits(0, int64_t{1} << 30));
    const std::vector<int32_t> columnSin(11, -kTerm);
    const std::vector<int32_t> values = {7, 8, 9};
    for (bool avx2 : {false, true}) {
        if (avx2 && !UseAvx2())
            continue;
        std::vector<int32_t> out(11, -1);
        // Terms of opposite sign give the largest distance, 2 x (2^30 - 1) = 2147483646, which
        // must be held to index 2 and read 9. Eleven columns make one full AVX2 step and three
        // left over, so both parts of the loop meet this distance.
        ProfileRowWith(avx2, columnSin.data(), kTerm, 0, 2, values.data(), out.data(), 0, 11);
        EXPECT_EQ(out, std::vector<int32_t>(11, 9)) << avx2;
    }
}

}  // namespace
