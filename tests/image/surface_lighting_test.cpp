#include "image/surface_lighting.h"

#include <gtest/gtest.h>

#include <vector>

#include "mapper_test_support.h"

using namespace mapper_test;

namespace {

const ArgbPixel kSample(77, 200, 100, 50);

// A record whose surface point is face 0 without a transform: P = (h, v, 0).
struct LightFixture
{
    SurfaceLight light;
    float normal[3] = {0, 0, 1};
    std::vector<int32_t> table = std::vector<int32_t>(102);
    LightFixture()
    {
        light.normal = normal;
        for (int i = 0; i <= 100; ++i) table[i] = i;  // with specularScale 1.0 the term is the index itself
        table[101] = 9999;                            // read only with weight 0
        light.specularTable = table.data();
        light.specularScale = 65536;
    }
    // Light and eye straight above the point (2, 3): D = 256 and S = table[100]; light colour
    // (128, 255, 0).
    void OverheadLight()
    {
        light.diffuseScale = 256;
        light.lightColour = ArgbPixel(0, 128, 255, 0);
        light.lightPosition[0] = light.eyePosition[0] = 3;
        light.lightPosition[1] = light.eyePosition[1] = 2;
        light.lightPosition[2] = 10;
        light.eyePosition[2] = 5;
    }
    ArgbPixel ShadeAt(float v, float h, ArgbPixel p = kSample)
    {
        light.ShadeScanSample(p, v, h);
        return p;
    }
};

}  // namespace

TEST(SurfaceLight, FlatScalesColoursByBaseAndKeepsAlpha)
{
    LightFixture f;
    f.light.flat = 1;
    f.light.diffuseOn = 1;
    f.light.base = 128;
    EXPECT_EQ(f.ShadeAt(2, 3), ArgbPixel(77, 100, 50, 25));
}

TEST(SurfaceLight, DiffuseTermIsTheCosineTimesTheScale)
{
    struct Case
    {
        float light[3];
        float normalZ;
        uint8_t red;
        int32_t d;
    };
    // The point is (3, 2, 0); L = P - light.
    const Case cases[] = {
        {{3, 2, 10}, 1, 200, 256},     // straight at the light: channels unchanged
        {{3, 2, -10}, 1, 200, 256},    // facing away counts the same (absolute value)
        {{3, 2, 10}, 0.5f, 100, 128},  // half the cosine halves the channels
        {{3, -1, 4}, 1, 159, 204},     // L = (0, 3, -4): cosine 0.8, 256 x 0.8 = 204.8 -> 204; 200 x 204 >> 8
    };
    for (const Case& c : cases) {
        LightFixture f;
        f.light.diffuseOn = 1;
        f.light.diffuseScale = 256;
        f.light.base = 0;
        f.normal[2] = c.normalZ;
        for (int i = 0; i < 3; ++i) f.light.lightPosition[i] = c.light[i];
        const ArgbPixel out = f.ShadeAt(2, 3);
        EXPECT_EQ(out.red, c.red) << c.d;
        EXPECT_EQ(out.alpha, 77);
        EXPECT_EQ(f.light.diffuse, c.d);
    }
}

TEST(SurfaceLight, InterlacedOutputDoublesTheVerticalComponent)
{
    ScriptedServices services;
    services.interlaced = true;
    LightFixture f;
    f.light.services = &services;
    f.light.diffuseOn = 1;
    f.light.diffuseScale = 256;
    f.light.lightPosition[0] = 3;
    f.light.lightPosition[1] = -1;
    f.light.lightPosition[2] = 4;
    // L = (0, 6, -4): 256 x 4 / sqrt(52) = 142.0 -> 142; 200 x 142 >> 8 = 110.
    EXPECT_EQ(f.ShadeAt(2, 3).red, 110);
    EXPECT_EQ(f.light.diffuse, 142);
}

TEST(SurfaceLight, ColouredDiffuseMultipliesByTheLightColourAndAddsAmbient)
{
    LightFixture f;
    f.light.diffuseOn = 1;
    f.light.colouredLight = 1;
    f.light.diffuseScale = 256;
    f.light.lightPosition[2] = 10;
    f.light.lightPosition[0] = 3;
    f.light.lightPosition[1] = 2;
    f.light.lightColour = ArgbPixel(0, 128, 255, 0);
    f.light.ambient = 65536;
    // ((colour x 256 + 65536) x c) >> 16: red (32768 + 65536) x 200 >> 16 = 300 -> 255;
    // green (65280 + 65536) x 100 >> 16 = 199; blue 65536 x 50 >> 16 = 50.
    EXPECT_EQ(f.ShadeAt(2, 3), ArgbPixel(77, 255, 199, 50));
    f.light.ambient = 0;
    EXPECT_EQ(f.ShadeAt(2, 3), ArgbPixel(77, 100, 99, 0));
}

TEST(SurfaceLight, SpecularTermsCombineByTheRecordsSwitches)
{
    // Light and eye both straight along the normal: s = 1.0, index 100 << 16, S = table[100] = 100.
    struct Case
    {
        uint8_t diffuseOn, coloured, baseScaled;
        int32_t base, ambient;
        ArgbPixel want;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, ArgbPixel(77, 255, 200, 150)},    // c + S
        {0, 0, 1, 128, 0, ArgbPixel(77, 177, 150, 125)},  // (c x 128 + (S << 8)) >> 8
        {0, 1, 0, 256, 0, ArgbPixel(77, 205, 199, 50)},   // (c x 256 + colour x S) >> 8
        // (colour x D + ambient) x c + (S << 16), >> 16 with D = 256: colour 128 red: 128 x 200 / 256
        // + 100 = 200; green 255: 99 + 100 = 199; blue 0: 0 + 100.
        {1, 0, 0, 0, 0, ArgbPixel(77, 200, 199, 100)},
        // A negative ambient that takes the sum below zero stays black.
        {1, 0, 0, 0, -1000000, ArgbPixel(77, 0, 0, 0)},
        // Coloured: + colour x (S << 8) instead: red (32768 x 200 + 128 x 25600) >> 16 = 150,
        // green (6528000 + 6528000) >> 16 = 199, blue 0.
        {1, 1, 0, 0, 0, ArgbPixel(77, 150, 199, 0)},
    };
    for (const Case& c : cases) {
        LightFixture f;
        f.light.specularOn = 1;
        f.light.diffuseOn = c.diffuseOn;
        f.light.diffuseScale = 256;
        f.light.colouredLight = c.coloured;
        f.light.baseScaledSpecular = c.baseScaled;
        f.light.base = c.base;
        f.light.ambient = c.ambient;
        f.light.lightColour = ArgbPixel(0, 128, 255, 0);
        f.light.lightPosition[0] = 3;
        f.light.lightPosition[1] = 2;
        f.light.lightPosition[2] = 10;
        f.light.eyePosition[0] = 3;
        f.light.eyePosition[1] = 2;
        f.light.eyePosition[2] = 5;
        const ArgbPixel in = c.diffuseOn ? ArgbPixel(77, 200, 100, 50) : ArgbPixel(77, 155, 100, 50);
        EXPECT_EQ(f.ShadeAt(2, 3, in), c.want) << int(c.diffuseOn) << int(c.coloured) << int(c.baseScaled);
        EXPECT_EQ(f.light.specular, 100);
    }
}

TEST(SurfaceLight, HalfCosineReadsTheMiddleOfTheTable)
{
    LightFixture f;
    f.light.specularOn = 1;
    f.light.lightPosition[0] = 3;
    f.light.lightPosition[1] = 2;
    f.light.lightPosition[2] = 10;
    f.light.eyePosition[0] = 13;  // the eye lies in the surface plane: E . N = 0
    f.light.eyePosition[1] = 2;
    // s = |0.5 x (L + E) . N| = 0.5: index 50 << 16, S = 50; c + S.
    EXPECT_EQ(f.ShadeAt(2, 3).red, 250);
    EXPECT_EQ(f.light.specular, 50);
}

TEST(SurfaceLight, SpecularTableInterpolatesUpperFractions)
{
    // Light and eye straight above the point; the normal's length sets the cosine s. k = s x 100 x
    // 65536, i = k >> 16, f = (k >> 8) & 255, S = table[i] + ((f x (table[i + 1] - table[i])) >> 8).
    struct Case
    {
        float normalZ;
        int index;
        int32_t low, high, s;
    };
    const Case cases[] = {
        // s = 65/128: k = 3328000, i = 50, f = 200. 200 x 100 >> 8 = 78.
        {65.0f / 128.0f, 50, 0, 100, 78},
        // Falling: 200 x -100 = -20000, >> 8 = -79 (toward minus infinity); 100 - 79 = 21.
        {65.0f / 128.0f, 50, 100, 0, 21},
        // s = 1/8: k = 819200, i = 12, f = 128. 128 x 255 >> 8 = 127.
        {0.125f, 12, 0, 255, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s);
        LightFixture f;
        f.light.specularOn = 1;
        f.normal[2] = c.normalZ;
        f.table[c.index] = c.low;
        f.table[c.index + 1] = c.high;
        f.light.lightPosition[0] = f.light.eyePosition[0] = 3;
        f.light.lightPosition[1] = f.light.eyePosition[1] = 2;
        f.light.lightPosition[2] = 10;
        f.light.eyePosition[2] = 5;
        // Uncoloured, not base-scaled: c + S.
        EXPECT_EQ(f.ShadeAt(2, 3, ArgbPixel(77, 0, 10, 100)),
                  ArgbPixel(77, static_cast<uint8_t>(c.s), static_cast<uint8_t>(10 + c.s),
                            static_cast<uint8_t>(100 + c.s)));
        EXPECT_EQ(f.light.specular, c.s);
    }
}

TEST(SurfaceLight, UncolouredDiffuseAddsTheBaseToTheTerm)
{
    // Straight at the light, D = diffuseScale; each channel becomes (c x (D + base)) >> 8.
    struct Case
    {
        uint32_t scale;
        int32_t base;
        ArgbPixel want;
    };
    const Case cases[] = {
        {128, 64, ArgbPixel(77, 150, 75, 37)},     // x 192 / 256: 50 -> 37.5 -> 37
        {256, 256, ArgbPixel(77, 255, 200, 100)},  // doubled, 400 capped
        {0, 128, ArgbPixel(77, 100, 50, 25)},      // no diffuse light: the base alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        LightFixture f;
        f.light.diffuseOn = 1;
        f.light.diffuseScale = c.scale;
        f.light.base = c.base;
        f.light.lightPosition[0] = 3;
        f.light.lightPosition[1] = 2;
        f.light.lightPosition[2] = 10;
        EXPECT_EQ(f.ShadeAt(2, 3), c.want);
    }
}

TEST(SurfaceLight, NegativeAmbientOrBaseDarkensToBlackAndNoFurther)
{
    // Light and eye straight above the point: D = 256 and S = table[100] = 100. The sample is
    // (77, 200, 100, 50), the light colour (128, 255, 0).
    struct Case
    {
        uint8_t flat, diffuseOn, specularOn, coloured, baseScaled;
        int32_t base, ambient;
        ArgbPixel want;
        const char* why;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 0, -256, 0, ArgbPixel(77, 0, 0, 0), "flat: c x -256 >> 8 is below zero"},
        {0, 1, 0, 0, 0, -512, 0, ArgbPixel(77, 0, 0, 0), "diffuse: c x (256 - 512) >> 8"},
        {0, 1, 0, 0, 0, -128, 0, ArgbPixel(77, 100, 50, 25), "diffuse: a negative base still scales"},
        // (colour x 256 - 40000) x c >> 16: red -7232 x 200 < 0, green 25280 x 100 >> 16 = 38,
        // blue -40000 x 50 < 0.
        {0, 1, 0, 1, 0, 0, -40000, ArgbPixel(77, 0, 38, 0), "coloured diffuse"},
        // + colour x (S << 8): red -1446400 + 3276800 = 1830400 >> 16 = 27; green 2528000 + 6528000
        // >> 16 = 138; blue -2000000 + 0 < 0.
        {0, 1, 1, 1, 0, 0, -40000, ArgbPixel(77, 27, 138, 0), "coloured diffuse and specular"},
        // (c x -128 + colour x 100) >> 8: red -25600 + 12800 < 0, green -12800 + 25500 = 12700
        // >> 8 = 49, blue -6400 < 0.
        {0, 0, 1, 1, 0, -128, 0, ArgbPixel(77, 0, 49, 0), "coloured specular"},
        // (c x -256 + (100 << 8)) >> 8: red -25600, green 0, blue 12800 >> 8 = 50.
        {0, 0, 1, 0, 1, -256, 0, ArgbPixel(77, 0, 0, 50), "base-scaled specular"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        LightFixture f;
        f.light.flat = c.flat;
        f.light.diffuseOn = c.diffuseOn;
        f.light.specularOn = c.specularOn;
        f.light.colouredLight = c.coloured;
        f.light.baseScaledSpecular = c.baseScaled;
        f.light.base = c.base;
        f.light.ambient = c.ambient;
        f.OverheadLight();
        EXPECT_EQ(f.ShadeAt(2, 3), c.want);
    }
}

// A negative table value: S = (value x 65536 as 32 bits) >> 16, logical, is 65536 + value, and
// the uncoloured rules read it back as the negative term.
TEST(SurfaceLight, NegativeSpecularTermDarkensTheUncolouredRules)
{
    struct Case
    {
        uint8_t diffuseOn;
        int32_t tableValue;
        ArgbPixel want;
        const char* why;
    };
    const Case cases[] = {
        // S = 65486; S << 16 as int32 is -3276800. Red (128 x 256) x 200 = 6553600 - 3276800 >> 16
        // = 50; green (255 x 256) x 100 = 6528000 - 3276800 = 3251200 >> 16 = 49; blue -3276800 < 0.
        {1, -50, ArgbPixel(77, 50, 49, 0), "diffuse and specular"},
        // S = 65386; c + S as 16 bits: red 65586 -> 50; green 65486 -> -50; blue 65436 -> -100.
        {0, -150, ArgbPixel(77, 50, 0, 0), "specular added"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        LightFixture f;
        f.table[100] = c.tableValue;
        f.light.specularOn = 1;
        f.light.diffuseOn = c.diffuseOn;
        f.OverheadLight();
        EXPECT_EQ(f.ShadeAt(2, 3), c.want);
        EXPECT_EQ(f.light.specular, 65536 + c.tableValue);
    }
}

TEST(SurfaceLight, NullNormalOrNoTermLeavesThePixel)
{
    LightFixture f;
    f.light.diffuseOn = 1;
    f.light.specularOn = 1;
    f.light.colouredLight = 1;
    f.light.baseScaledSpecular = 1;
    f.light.diffuseScale = 256;
    f.light.normal = nullptr;
    EXPECT_EQ(f.ShadeAt(2, 3), kSample);
    LightFixture g;
    g.light.baseScaledSpecular = 1;  // counts as lighting on, but neither term is
    EXPECT_EQ(g.ShadeAt(2, 3), kSample);
    EXPECT_TRUE(g.light.SwitchedOn());
    g.light.baseScaledSpecular = 0;
    g.light.flat = 1;
    EXPECT_FALSE(g.light.SwitchedOn());
}

TEST(SurfaceLight, AreaSampleShadesAtTheFootprintCentre)
{
    LightFixture f;
    f.light.diffuseOn = 1;
    f.light.diffuseScale = 256;
    f.light.offsetV = 1;
    f.light.offsetH = -1;
    // Centre (v 1 + 2 x 0.5 + 1, h 3 + 2 x 0.5 - 1) = (3, 3): with the light at (3, 0, 4),
    // L = (0, 3, -4) gives D = 204.
    f.light.lightPosition[0] = 3;
    f.light.lightPosition[1] = 0;
    f.light.lightPosition[2] = 4;
    ArgbPixel p = kSample;
    f.light.ShadeAreaSample(p, 1, 2, 3, 2);
    EXPECT_EQ(f.light.diffuse, 204);
}

TEST(SurfaceLight, FacePointPlacesTheSurfaceOnTheBoxFaces)
{
    SurfaceLight light;
    light.width = 10;
    light.depth = 4;
    light.height = 6;
    struct Case
    {
        int16_t face;
        float x, y, z;
    };
    const Case cases[] = {{0, 3, 2, 0},  {1, 7, 2, 4}, {2, 0, 2, 7}, {3, 3, 0, 2},
                          {4, 10, 2, 3}, {5, 3, 6, 2}, {6, 0, 0, 0}, {-1, 0, 0, 0}};
    for (const Case& c : cases) {
        light.face = c.face;
        float p[3];
        light.FacePoint(p, 2, 3);
        EXPECT_EQ(p[0], c.x) << c.face;
        EXPECT_EQ(p[1], c.y) << c.face;
        EXPECT_EQ(p[2], c.z) << c.face;
    }
    TransformMatrix m;
    m.m[0][0] = 2;
    m.m[1][1] = 3;
    m.m[2][2] = 4;
    m.m[1][0] = 1;  // x picks up y
    m.m[3][0] = 1;
    m.m[3][1] = 2;
    m.m[3][2] = 3;
    light.transform = &m;
    light.face = 0;
    float p[3];
    light.SurfacePoint(p, 2, 3);  // (3, 2, 0) -> (2 x 3 + 2 + 1, 3 x 2 + 2, 0 + 3)
    EXPECT_EQ(p[0], 9);
    EXPECT_EQ(p[1], 8);
    EXPECT_EQ(p[2], 3);
}
