/*
 * Checks the row blenders in three ways: against the one-pixel kernels, against each other, and
 * against pixels worked out by hand. Sample supplies a base and a layer row, and the tests over
 * many modes blend copies of them, because the blenders write their result over the layer.
 * Agreement between two blenders is checked only where their rules coincide, so modes 25 and 26
 * are left out or treated apart in places. The hand-worked cases settle what agreement cannot:
 * rounding, clamping and whose alpha survives.
 */
#include "composite/row_blenders.h"

#include <gtest/gtest.h>

#include <vector>

#include "composite/apply_kernels.h"

namespace {

// Takes alpha first, then red, green and blue. The ints are narrowed to bytes, so a value outside
// 0 to 255 wraps without notice.
ArgbPixel Px(int a, int r, int g, int b)
{
    return ArgbPixel(static_cast<uint8_t>(a), static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                     static_cast<uint8_t>(b));
}

struct Rows
{
    std::vector<ArgbPixel> base, layer;
};

Rows Sample()
{
    // The rising products are masked to a byte or stay small. The two falling values are not
    // masked and would go below 0 in a row longer than 43 pixels, where 255 - 6 x 43 = -3.
    Rows r;
    for (int i = 0; i < 41; ++i) {
        r.base.push_back(Px(i * 37 & 255, i * 11 & 255, 255 - i * 5, i * 53 & 255));
        r.layer.push_back(Px(i * 7 & 255, i * 29 & 255, i * 3 & 255, 255 - i * 6));
    }
    r.base[3] = r.layer[3];  // a tie
    return r;
}

int N(const Rows& r) { return static_cast<int>(r.layer.size()); }

}  // namespace

TEST(BlendRows, KernelModesMatchThePixelKernelsAndOthersLeaveTheRow)
{
    const Rows s = Sample();
    for (int m = -1; m <= 29; ++m) {
        Rows r = s;
        BlendRows(r.base.data(), r.layer.data(), N(r), m);
        // Mode 25 belongs to those that leave the row as it is here; its formula shows up only in
        // BlendRowsWeighted. Mode 26 does have a kernel in this function.
        const bool kernel = (m >= 1 && m <= 20) || m == 23 || m == 24 || (m >= 26 && m <= 28);
        for (int i = 0; i < N(r); ++i) {
            ArgbPixel expected = s.layer[i];
            if (kernel) KernelRowFor(m)(&expected, &s.base[i], 1);
            ASSERT_EQ(r.layer[i], expected) << "mode " << m << " pixel " << i;
        }
        Rows empty = s;
        BlendRows(empty.base.data(), empty.layer.data(), 0, m);
        EXPECT_EQ(empty.layer, s.layer);
    }
}

TEST(BlendRowsWeighted, FullWeightEqualsBlendRowsExceptExtrapolate)
{
    const Rows s = Sample();
    for (int m = -1; m <= 29; ++m) {
        // At 256 the weighted function extrapolates to 4B - 3L in this mode, while BlendRows
        // leaves the layer alone, so the two cannot agree.
        if (m == 25) continue;
        Rows a = s, b = s;
        BlendRowsWeighted(a.base.data(), a.layer.data(), N(a), 256, m);
        BlendRows(b.base.data(), b.layer.data(), N(b), m);
        EXPECT_EQ(a.layer, b.layer) << m;
    }
}

TEST(BlendRowsWeighted, HandWorkedValues)
{
    struct Case
    {
        int mode, weight;
        ArgbPixel layer, base, expected;
        const char* why;
    };
    // The kernel runs first and the weight step then mixes its result with the base. In the first
    // Lighter case the layer's 255 wins and 0 + (255 x 128 >> 8) gives 127; in the second the base
    // has replaced the pixel, so mixing it with itself changes nothing.
    const Case cases[] = {
        {25, 256, Px(90, 90, 200, 10), Px(100, 100, 10, 250), Px(130, 130, 0, 255),
         "Extrapolate 4B - 3L clamped, alpha too"},
        {25, 0, Px(1, 2, 3, 4), Px(50, 60, 70, 80), Px(50, 60, 70, 80), "Extrapolate at 0 copies the base"},
        {6, 128, Px(9, 255, 255, 255), Px(3, 0, 0, 0), Px(9, 127, 127, 127),
         "Lighter where the layer wins: midpoint rounded down, layer alpha"},
        {6, 128, Px(9, 0, 0, 0), Px(3, 255, 0, 0), Px(3, 255, 0, 0),
         "Lighter where the base wins: base whole"},
        {0, 1, Px(7, 0, 0, 0), Px(8, 255, 255, 255), Px(7, 254, 254, 254), "the weight step floors: 255 - 1"},
        {0, 128, Px(7, 200, 0, 100), Px(8, 100, 100, 100), Px(7, 150, 50, 100),
         "Normal mixes halfway, layer alpha"},
        {21, 128, Px(7, 200, 0, 100), Px(8, 100, 100, 100), Px(7, 150, 50, 100),
         "Transparency acts as Normal"},
        {29, 128, Px(7, 200, 0, 100), Px(8, 100, 100, 100), Px(7, 150, 50, 100),
         "unknown mode acts as Normal"},
        {26, 0, Px(7, 200, 0, 100), Px(8, 100, 10, 30), Px(7, 100, 10, 30),
         "ClampedSubtract then weight 0: base"},
        {17, 0, Px(7, 0, 0, 255), Px(200, 255, 128, 128), Px(200, 255, 128, 128),
         "weight 0: base colour, alpha as the kernel left it (the base's)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ArgbPixel layer = c.layer;
        BlendRowsWeighted(&c.base, &layer, 1, c.weight, c.mode);
        EXPECT_EQ(layer, c.expected) << int(layer.alpha) << " " << int(layer.red) << " " << int(layer.green)
                                     << " " << int(layer.blue);
    }
}

TEST(BlendRowsPerPixelWeights, ExtrapolateAndClampedSubtractActAsNormal)
{
    const ArgbPixel base[3] = {Px(1, 10, 20, 30), Px(1, 10, 20, 30), Px(1, 10, 20, 30)};
    const int32_t weights[3] = {0, 256, 128};
    // The values tell the modes apart. At weight 128 Normal gives red 10 + (190 x 128 >> 8) = 105,
    // where extrapolation would clamp to 0; at 256 a subtraction would leave red 190 instead of
    // 200.
    for (int m : {25, 26, 0}) {
        ArgbPixel layer[3] = {Px(5, 200, 100, 50), Px(5, 200, 100, 50), Px(5, 200, 100, 50)};
        BlendRowsPerPixelWeights(base, layer, 3, weights, m);
        EXPECT_EQ(layer[0], Px(5, 10, 20, 30)) << m;
        EXPECT_EQ(layer[1], Px(5, 200, 100, 50)) << m;
        EXPECT_EQ(layer[2], Px(5, 105, 60, 40)) << m;
    }
    ArgbPixel layer[3] = {Px(5, 200, 100, 50), Px(5, 200, 100, 50), Px(5, 200, 100, 50)};
    BlendRowsPerPixelWeights(base, layer, 3, weights, 2);  // Darken: kernel result at 256
    EXPECT_EQ(layer[1], Px(5, 10, 20, 30));
}

TEST(BlendRowsSelected, SelectBytesSkipPixelsWholeAndAgreeWithBlendRows)
{
    const Rows s = Sample();
    // The value 7 shows that a select byte works as a flag, not as a strength: the result has to
    // equal the unselected blend.
    std::vector<uint8_t> all(s.layer.size(), 7), some(s.layer.size());
    for (std::size_t i = 0; i < some.size(); ++i) some[i] = i % 3 == 0 ? 0 : (i % 3 == 1 ? 1 : 255);
    for (int m = -1; m <= 29; ++m) {
        Rows a = s, b = s, c = s;
        BlendRowsSelected(a.base.data(), a.layer.data(), N(a), m, all.data());
        BlendRows(b.base.data(), b.layer.data(), N(b), m);
        if (m == 26) {
            EXPECT_EQ(a.layer, s.layer);  // not handled here, where BlendRows subtracts
        } else {
            EXPECT_EQ(a.layer, b.layer) << m;
        }
        BlendRowsSelectedWeighted(c.base.data(), c.layer.data(), N(c), 100, m, some.data());
        for (int i = 0; i < N(c); ++i) {
            if (some[i] == 0) {
                ASSERT_EQ(c.layer[i], s.layer[i]) << m << " " << i;
            }
        }
    }
}

TEST(BlendRowsSelectedWeighted, FullWeightIsSelectedAndOtherModesLerp)
{
    const Rows s = Sample();
    std::vector<uint8_t> all(s.layer.size(), 1);
    for (int m : {0, 6, 17, 25, 26, 28}) {
        Rows a = s, b = s;
        BlendRowsSelectedWeighted(a.base.data(), a.layer.data(), N(a), 256, m, all.data());
        BlendRowsSelected(b.base.data(), b.layer.data(), N(b), m, all.data());
        EXPECT_EQ(a.layer, b.layer) << m;
    }
    // Modes 25 and 26 at weight 100 lerp like Normal; 9 over 10 at 128 gives 9 in Normal and Darken.
    const uint8_t one = 1;
    // The results are 139, 60 and 9. Green shows the floor: -10000 >> 8 is -40, not -39, so 100
    // becomes 60. In blue, -100 >> 8 is -1.
    for (int m : {25, 26, 0}) {
        ArgbPixel layer = Px(3, 200, 0, 9);
        const ArgbPixel base = Px(4, 100, 100, 10);
        BlendRowsSelectedWeighted(&base, &layer, 1, 100, m, &one);
        EXPECT_EQ(layer, Px(3, 100 + ((100 * 100) >> 8), 100 + ((-100 * 100) >> 8), 10 + ((-100) >> 8))) << m;
    }
    ArgbPixel layer = Px(3, 9, 9, 9);
    const ArgbPixel base = Px(4, 10, 10, 10);
    BlendRowsSelectedWeighted(&base, &layer, 1, 128, 2, &one);
    EXPECT_EQ(layer, Px(3, 9, 9, 9));
    // Weight 0 with Lighter: base colour; alpha the base's where the base won.
    ArgbPixel dark = Px(3, 0, 0, 0);
    const ArgbPixel bright = Px(4, 200, 200, 200);
    // The temporary vector lives until the end of this full expression, so the pointer into it
    // stays valid for the whole call.
    BlendRowsSelectedPerPixelWeights(&bright, &dark, 1, std::vector<int32_t>{0}.data(), 6, &one);
    EXPECT_EQ(dark, bright);
}

TEST(PixelLerp, MovesColourTowardTheSecondPixelAndKeepsAlpha)
{
    ArgbPixel p = Px(9, 255, 0, 100);
    const ArgbPixel q = Px(1, 0, 255, 100);
    // Destination and first source are the same pixel, so this also covers blending in place. Red
    // and green cross in opposite directions and both land on 127, since 127.5 is rounded down
    // each time.
    PixelLerp(&p, &p, &q, 128);
    // Green: 255 + floor(-255 x 128 / 256) = 255 - 128.
    EXPECT_EQ(p, Px(9, 127, 127, 100));
}
