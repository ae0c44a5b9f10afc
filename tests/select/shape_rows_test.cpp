/*
 * Checks the weights that ComputeShapeRow writes into softRow for one row of an oval, rectangle or
 * border, from 0 (not chosen) to 256 (fully chosen). Distances are in 1/256 pixel, and a ramp one
 * edge width wide joins the two extremes. Some expectations are worked by hand, some come from a
 * formula in doubles, and the oval is also compared pixel by pixel with a separate integer model.
 * Rows can be computed without calling Prepare; once a mask is prepared, the row comes from its
 * stored plane instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "select/mask_fixture.h"

namespace {

// MakeSettings takes no centre, so this adds one. The centre is in pixels, and x.5 falls on the
// middle of pixel x.
SelectrixSettings ShapeSettings(SelectrixKind kind, float low, float high, float softness, uint8_t invert,
                                float centerRow, float centerColumn)
{
    SelectrixSettings s = MakeSettings(kind, low, high, softness, invert);
    s.centerRow = centerRow;
    s.centerColumn = centerColumn;
    return s;
}

}  // namespace

TEST(OvalRows, InsideOvalHandWorkedRow)
{
    // Corners (10, 10) and (50, 50), blend 0: centre (30, 30), H = 5248, e = 424, Hi = 4824.
    TestImage img(60, 60);
    SelectrixMask m;
    m.InitRegion(0, 2, 10, 10, 50, 50, 0, &img.world);
    // The stored centre is 30 x 256 - 128 = 7552, so row 30 has dy = 128 and q = (128 / 16)^2 =
    // 64. The chord's half-width is IntSqrt16(107584 - 64) = 327 x 16 = 5232, just short of pixel
    // 50 at dx = 5248.
    m.ComputeShapeRow(30);
    EXPECT_EQ(m.softRow[30], 256);
    EXPECT_EQ(m.softRow[49], 154);  // d = 4992: (256 x 256) / 424
    EXPECT_EQ(m.softRow[50], 0);    // beyond the chord's half-width 5232
    EXPECT_EQ(m.softRow[10], 154);  // dx = -4992: the mirror of pixel 49
    // dy = |1280 - 7552| = 6272, above H = 5248, so no pixel of the row can lie inside.
    m.ComputeShapeRow(5);           // farther than H from the centre: all zero
    EXPECT_EQ(*std::max_element(m.softRow, m.softRow + 60), 0);
}

TEST(OvalRows, OutsideOvalIsZeroAtTheRadiusAndRampsOutward)
{
    TestImage img(60, 60);
    SelectrixMask m;
    m.InitRegion(0, 3, 10, 10, 50, 50, 0, &img.world);  // Above, H = 5248, H+ = 5672
    ASSERT_EQ(m.variant, V(SelectrixVariant::Above));
    // Pixel 49 lies inside the radius and must stay at exactly 0: the ramp of an Outside oval
    // starts at H and grows outward, where the inside one has fallen to 0 by H.
    m.ComputeShapeRow(30);
    EXPECT_EQ(m.softRow[30], 0);
    EXPECT_EQ(m.softRow[49], 0);  // d = 4992 <= H
    // Pixel 51: dx = 5504, q = 64: d = IntSqrt16(64 + 344^2) = 344 x 16 = 5504; (256 x 256) / 424 = 154
    EXPECT_EQ(m.softRow[51], 154);
    EXPECT_EQ(m.softRow[52], 256);  // beyond the outer chord
    m.ComputeShapeRow(0);           // dy = 7552 > H+: all 256
    EXPECT_EQ(*std::min_element(m.softRow, m.softRow + 60), 256);
}

TEST(OvalRows, WeightsFollowAnIndependentDistance)
{
    // Every pixel against sqrt(dx^2 + dy^2) in doubles, with the 1/16-pixel quantisation allowed for.
    TestImage img(50, 40);
    SelectrixMask m;
    m.InitRegion(0, 2, 5.0f, 8.0f, 33.0f, 40.0f, 4.0f, &img.world);  // V = 29, H = 33: taller? no, wider
    const double cx = (8.0 + 40.0) / 2, cy = (5.0 + 33.0) / 2;
    const double stretch = 29.0 / 33.0;
    // The centre and radius are written out from the corners, with both end pixels counted: rows 5
    // to 33 make 29, so the radius is 14.5. The edge is the blend plus 1.66 px.
    const double high = 29.0 / 2, edge = 4.0 + 1.66;
    for (int y = 0; y < 40; ++y) {
        m.ComputeShapeRow(y);
        for (int x = 0; x < 50; ++x) {
            // Pixels are measured at their middle, hence the 0.5. Scaling dx by 29 / 33 makes the
            // ellipse a circle in this space.
            const double dx = (x + 0.5 - cx) * stretch, dy = y + 0.5 - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double w = d <= high - edge ? 256 : (d > high ? 0 : (high - d) / edge * 256);
            // Across a 5.66 px edge, 1/16 px changes the weight by 256 / (5.66 x 16) = 2.8. The
            // tolerance of 6 therefore allows for about two such steps.
            EXPECT_NEAR(m.softRow[x], w, 6.0) << x << "," << y;
        }
    }
}

TEST(OvalRows, LargeRadiusDoesNotOverflow)
{
    // Radii past ~2896 px would wrap 32-bit squares.
    TestImage img(10, 10);
    // In 1/16 pixel the radius is 64000, and its square, 4096000000, is beyond a signed 32-bit
    // integer. The whole image lies within a few pixels of the centre, so a wrapped square would
    // show up as a wrong weight.
    SelectrixMask inside(0, ShapeSettings(SelectrixKind::Oval, -10, 4000, 10, 0, 5, 5), &img.world);
    SelectrixMask outside(0, ShapeSettings(SelectrixKind::Oval, -10, 4000, 10, 1, 5, 5), &img.world);
    ASSERT_EQ(inside.variant, V(SelectrixVariant::AtOrBelow));
    ASSERT_EQ(outside.variant, V(SelectrixVariant::Above));
    for (int y = 0; y < 10; ++y) {
        inside.ComputeShapeRow(y);
        outside.ComputeShapeRow(y);
        for (int x = 0; x < 10; ++x) {
            EXPECT_EQ(inside.softRow[x], 256);
            EXPECT_EQ(outside.softRow[x], 0);
        }
    }
    // A centre 5000 px away: the image lies beyond the radius plus its edge.
    SelectrixMask far(0, ShapeSettings(SelectrixKind::Oval, -10, 4000, 10, 0, 5, 5005), &img.world);
    // The image is about 5000 px from the centre, or 80000 in 1/16 pixel, whose square of
    // 6400000000 overflows even an unsigned 32-bit integer.
    far.ComputeShapeRow(5);
    EXPECT_EQ(far.softRow[0], 0);
}

namespace {
// Rectangle, Outside: low 5, high 10, softness 2 -> e = 768, L = 1280, H = 2560, L- = 512,
// H+ = 3328. Centre (20.5, 20.5) puts pixel centres on whole offsets: (x - 20) x 256.
struct RectCase
{
    // The pixel to look at and its weight. With this centre a pixel's offset is a whole number of
    // pixels, so the arithmetic can be followed by hand.
    int x, y, expected;
    const char* why;
};
// The hole needs both offsets to be small, so two inner ramps are multiplied: 170 x 170 / 256 =
// 112. Being past H in one direction is enough to lie outside, so an outer ramp overrides whatever
// the other offset gives, and of two outer ramps the larger counts.
constexpr RectCase kRectOutside[] = {
    {20, 20, 256, "both offsets deep inside the hole"},
    {21, 20, 256, "ax 256 still deep"},
    {23, 20, 170, "ax 768 on the inner ramp: (512 x 256) / 768"},
    {25, 20, 0, "ax = L: in the band"},
    {30, 20, 0, "ax = H: in the band"},
    {31, 20, 85, "ax 2816 on the outer ramp: (256 x 256) / 768"},
    {33, 20, 256, "ax = H+: beyond"},
    {20, 34, 256, "a row farther than H+"},
    {23, 23, 112, "both on the inner ramp: (170 x 170) >> 8 = 112.9"},
    {31, 31, 85, "both on the outer ramp: the larger"},
    {23, 31, 85, "inner and outer: the outer ramp"},
    {25, 31, 85, "band and outer: the outer ramp"},
    {25, 23, 0, "band and inner: 0"},
};
}  // namespace

TEST(RectangleRows, OutsideZones)
{
    TestImage img(40, 40);
    SelectrixMask m(0, ShapeSettings(SelectrixKind::Rectangle, 5, 10, 2, 1, 20.5f, 20.5f), &img.world);
    ASSERT_EQ(m.variant, V(SelectrixVariant::Outside));
    // The edge is the softness plus one pixel, (2 + 1) x 256 = 768, so the hole is full up to 1280
    // - 768 = 512 and the outside is full from 2560 + 768 = 3328.
    ASSERT_EQ(m.shapeLowMinusEdge256, 512);
    ASSERT_EQ(m.shapeHighPlusEdge256, 3328);
    for (const auto& c : kRectOutside) {
        SCOPED_TRACE(c.why);
        m.ComputeShapeRow(c.y);
        EXPECT_EQ(m.softRow[c.x], c.expected);
    }
    // Both offsets half-way through the inner ramp (ri = 128 each) give 64: centre 20.0, offset 3.5 px.
    SelectrixMask half(0, ShapeSettings(SelectrixKind::Rectangle, 5, 10, 2, 1, 20.0f, 20.0f), &img.world);
    half.ComputeShapeRow(16);
    EXPECT_EQ(half.softRow[16], 64);
}

TEST(RectangleRows, WithinIsTheSoftBandOfTheSquareDistance)
{
    TestImage img(40, 40);
    SelectrixMask m(0, ShapeSettings(SelectrixKind::Rectangle, 5, 10, 2, 0, 20.5f, 20.5f), &img.world);
    ASSERT_EQ(m.variant, V(SelectrixVariant::Within));
    // L 1280, Li 2048, Hi 1792, H 2560, M 1920: the band is narrower than two edges.
    for (int y = 0; y < 40; ++y) {
        m.ComputeShapeRow(y);
        for (int x = 0; x < 40; ++x) {
            // The larger of the two offsets is the distance, so the lines of equal weight are
            // squares.
            const int d = std::max(std::abs(x - 20), std::abs(y - 20)) * 256;
            // Li lies above Hi, so the ramps overlap and no pixel reaches 256. The highest weight
            // at whole pixels is (1792 - 1280) x 256 / 768 = 170, and the falling ramp gives the
            // same at 2048.
            int w;
            if (d > 2560 || d < 1280)
                w = 0;
            else if (d >= 2048 && d <= 1792)
                w = 256;
            else if (d < 1920)
                w = (d - 1280) * 256 / 768;
            else
                w = (2560 - d) * 256 / 768;
            ASSERT_EQ(m.softRow[x], w) << x << "," << y;
        }
    }
}

TEST(RectangleRows, InsideRectangleOfTheRegion)
{
    // Inside Rectangle (2, 4)-(7, 13), blend 0: centre (4.5, 8.5), V = 6, H = 10, high 3,
    // aspect 0.6 -> the columns are stretched: ax = dx x 0.6.
    TestImage img(20, 10);
    SelectrixMask m;
    m.InitRegion(0, 0, 2, 4, 7, 13, 0, &img.world);
    // The region is wider than tall, so the columns are scaled by 6 / 10, which is 39321 in 16.16.
    ASSERT_EQ(m.stretchColumns, 1);
    m.ComputeShapeRow(4);  // dy = |1024 - 1024| = 0
    // Pixel 8: dx 0 -> 256. Pixel 12: dx = 3072 - 2048 = 1024, ax = FixedMul(1024, 39321) = 614:
    // Hi = 768 - 256 = 512 < 614 <= H = 768: (154 x 256) / 256 = 154.
    EXPECT_EQ(m.softRow[8], 256);
    EXPECT_EQ(m.softRow[12], 154);
    EXPECT_EQ(m.softRow[14], 0);  // ax = 1536 x 0.6 = 921 > H
    // Row 8 is 4 px from the centre row while the half height is 3 px, so the vertical offset
    // alone rules the row out.
    m.ComputeShapeRow(8);         // dy = 1024 > H: the whole row is 0
    EXPECT_EQ(*std::max_element(m.softRow, m.softRow + 20), 0);
}

TEST(BorderRows, DistanceFromTheNearestEdge)
{
    const int w = 40, h = 30;
    TestImage img(w, h);
    SelectrixMask m(0, MakeSettings(SelectrixKind::Border, 0, 10, 0), &img.world);
    ASSERT_EQ(m.variant, V(SelectrixVariant::AtOrBelow));
    ASSERT_EQ(m.shapeHigh256, 2560);
    for (int y = 0; y < h; ++y) {
        m.ComputeShapeRow(y);
        for (int x = 0; x < w; ++x) {
            // x from the left, w - x from the right (and so for rows): the top and left edges are
            // distance 0, the bottom and right ones 1.
            const int d = std::min({x, w - x, y, h - y});
            // The weight has fallen to 0 at H itself, so distance 10 is already unchosen while 9
            // is still full.
            ASSERT_EQ(m.softRow[x], d <= 9 ? 256 : 0) << x << "," << y;
        }
    }
}

TEST(BorderRows, InterlacedDoublesTheVerticalDistance)
{
    TestImage img(40, 40);
    // The first argument marks the image as a single field, whose neighbouring rows lie two
    // picture rows apart.
    SelectrixMask m(1, MakeSettings(SelectrixKind::Border, 0, 10, 0), &img.world);
    m.ComputeShapeRow(5);  // v = 5 x 2 = 10 px: at H, so 0
    EXPECT_EQ(m.softRow[20], 0);
    m.ComputeShapeRow(4);
    // 4 x 2 = 8 px is within the border again. Without the doubling, row 5 would count as 5 px and
    // be chosen as well.
    EXPECT_EQ(m.softRow[20], 256);
}

TEST(OvalRows, InterlacedDoublesTheVerticalDistance)
{
    TestImage img(40, 40);
    SelectrixMask plain(0, ShapeSettings(SelectrixKind::Oval, -1, 10, 0, 0, 20.5f, 20.5f), &img.world);
    SelectrixMask field(1, ShapeSettings(SelectrixKind::Oval, -1, 10, 0, 0, 20.5f, 20.5f), &img.world);
    for (int dy = 0; dy < 8; ++dy) {
        field.ComputeShapeRow(20 + dy);
        // Row 20 is exactly the centre row here, so row 20 + dy of a field and row 20 + 2 x dy of
        // a full picture have the same vertical offset. The largest dy of 7 reaches row 34, still
        // inside the image.
        plain.ComputeShapeRow(20 + 2 * dy);
        for (int x = 0; x < 40; ++x) ASSERT_EQ(field.softRow[x], plain.softRow[x]) << dy << " " << x;
    }
}

TEST(ShapeRows, OtherKindsLeaveTheRowAndPreparedMasksCopyTheirPlane)
{
    TestImage img(4, 4, false, ArgbPixel{255, 200, 0, 0});
    SelectrixMask channel(0, MakeSettings(SelectrixKind::Red, 0, 100, 0), &img.world);
    // The marker tells a row that was left alone from one that was written. Red 200 lies outside
    // the range 0 to 100, so the copied plane row later holds 0 in its place.
    channel.softRow[2] = 99;
    channel.ComputeShapeRow(1);
    EXPECT_EQ(channel.softRow[2], 99);
    channel.Prepare(0);
    channel.softRow[2] = 99;
    channel.ComputeShapeRow(1);  // prepared: the plane's row whatever the kind
    EXPECT_EQ(channel.softRow[2], 0);
}

TEST(ShapeRows, SoftBandAndSoftInside)
{
    TestImage img(4, 4);
    // L = 1280, H = 5120, e = 256: Li 1536, Hi 4864, M 3200.
    SelectrixMask m(0, ShapeSettings(SelectrixKind::Rectangle, 5, 20, 0, 0, 2, 2), &img.world);
    EXPECT_EQ(m.SoftBand(1280), 0);
    EXPECT_EQ(m.SoftBand(5120), 0);
    EXPECT_EQ(m.SoftBand(1536), 256);
    EXPECT_EQ(m.SoftBand(4864), 256);
    // Half-way up the lower ramp: (1408 - 1280) x 256 / 256 = 128. The upper ramp mirrors it at
    // 5120 - 4992 = 128.
    EXPECT_EQ(m.SoftBand(1408), 128);
    EXPECT_EQ(m.SoftBand(4992), 128);
    int32_t out = -1;
    m.SoftBand(&out, 3000);
    EXPECT_EQ(out, 256);
    m.SoftInside(&out, 4992);
    EXPECT_EQ(out, 128);
    // SoftInside has no lower end, so a distance of 100 gets the full weight, although it is below
    // L.
    m.SoftInside(&out, 100);
    EXPECT_EQ(out, 256);
}

namespace {

// The Oval's integer arithmetic worked out independently, for an exact comparison.
int64_t RefRoot16(int64_t n)
{
    // The square root in doubles may be off by one after the cast, so the loops step r to the
    // exact floor. n must not be negative, since its root would not be a number.
    int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
    while (r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return r * 16;
}

// Drops the low four bits of b first, as the integer path of FixedMul does, but with a 64-bit
// product that needs no second path for a large a. The shift rounds down, so with b = 39321 an a
// of 1024 gives 614 and -1024 gives -615.
int32_t RefMul(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} * (b >> 4)) >> 12); }

// Maps a distance to a weight for the four variants: 0 is chosen beyond H, 1 up to H, 2 between L
// and H, and the default outside that band. The plateaus are tested before the ramps, which keeps
// the ramp results between 0 and 256.
int32_t RefWeight(const SelectrixMask& m, int64_t d)
{
    const int64_t L = m.shapeLow256, H = m.shapeHigh256, M = m.shapeMid256, Lm = m.shapeLowMinusEdge256,
                  Li = m.shapeLowPlusEdge256, Hi = m.shapeHighMinusEdge256, Hp = m.shapeHighPlusEdge256;
    switch (m.variant) {
        case 0:
            return d <= H ? 0 : d > Hp ? 256 : int32_t((d - H) * 256 / (Hp - H));
        case 1:
            return d <= Hi ? 256 : d > H ? 0 : int32_t((H - d) * 256 / (H - Hi));
        case 2:
            if (d > H || d < L) return 0;
            if (d >= Li && d <= Hi) return 256;
            // M decides which ramp applies. This matters when the band is narrower than two edges,
            // because a distance can then lie on both ramps.
            return d < M ? int32_t((d - L) * 256 / (Li - L)) : int32_t((H - d) * 256 / (H - Hi));
        default:
            if (d >= L && d <= H) return 0;
            if (d <= Lm || d >= Hp) return 256;
            return d < M ? int32_t((L - d) * 256 / (L - Lm)) : int32_t((d - H) * 256 / (Hp - H));
    }
}

int32_t RefOval(const SelectrixMask& m, int x, int y)
{
    // These variants choose the far side, so pixels beyond the outer limit get 256 instead of 0,
    // and that limit is H+ because their ramp lies outside H.
    const bool far = m.variant == 0 || m.variant == 3;
    int32_t dy = std::abs(y * 256 - m.centerRow256);
    if (m.interlaced) dy *= 2;
    dy = static_cast<int32_t>(dy * m.scale);
    if (m.stretchRows) dy = RefMul(dy, m.stretch16);
    // A row this far away has one weight throughout. Returning here also keeps the chord below
    // from being taken for a row that misses the circle.
    if (dy > (far ? m.shapeHighPlusEdge256 : m.shapeHigh256)) return far ? 256 : 0;
    const int64_t q = int64_t{dy >> 4} * (dy >> 4);
    const int64_t xr = RefRoot16((far ? m.shapeOuterSquared : m.shapeHighSquared256) - q);
    int64_t lo = -xr, hi = xr;
    // The chord was found in stretched space, so its ends are divided by the stretch to get real
    // columns. The mix of float and double is part of the comparison: a different precision could
    // truncate an end to its neighbour.
    if (m.stretchColumns) {
        const float f = 1.0f / m.stretch;
        hi = static_cast<int64_t>(double(xr) * f);
        lo = static_cast<int64_t>(double(-xr) * f);
    }
    // The stored centre already includes the half-pixel shift, so no 0.5 is added here.
    const int32_t dx = x * 256 - m.centerColumn256;
    if (dx < lo || dx > hi) return far ? 256 : 0;
    const int32_t sx = m.stretchColumns ? RefMul(dx, m.stretch16) : dx;
    // Both offsets are cut to 1/16 pixel before squaring, so the result is a multiple of 16 and
    // nearby pixels may share a distance.
    return RefWeight(m, RefRoot16(q + int64_t{sx >> 4} * (sx >> 4)));
}

}  // namespace

TEST(OvalRows, EqualTheIntegerArithmeticExactly)
{
    // The rows settle pixels off the ramp without a square root; every pixel must still agree.
    TestImage img(70, 50);
    // The list owns the masks; the loop at the end deletes them one by one after comparing them.
    std::vector<SelectrixMask*> masks;
    // Top, left, bottom and right: a wide oval, a tall one that starts above the image, one that
    // runs past both sides, and one about a pixel in size.
    const float corners[][4] = {
        {5, 8, 33, 40}, {-3, 10, 45, 30}, {12.3f, -7.6f, 30.1f, 80.4f}, {20, 20, 20.6f, 21}};
    for (const auto& c : corners)
        for (int choice : {2, 3})
            for (float blend : {0.0f, 2.5f, 17.0f})
                for (uint8_t field : {0, 1}) {
                    auto* m = new SelectrixMask();
                    m->InitRegion(field, choice, c[0], c[1], c[2], c[3], blend, &img.world);
                    masks.push_back(m);
                }
    // Region corners give low + softness = 0 and so no lower ramp. This band adds the two-sided
    // variants, Within here and Outside once inverted. Its edge is 3 + 1.66 px, so the ramps
    // overlap: 6 + 4.66 = 10.66 lies above 14 - 4.66 = 9.34.
    SelectrixSettings band = MakeSettings(SelectrixKind::Oval, 6, 14, 3);
    band.centerRow = 24.7f;
    band.centerColumn = 31.2f;
    band.aspect = 12;  // widened sideways
    masks.push_back(new SelectrixMask(0, band, &img.world));
    band.invert = 1;
    band.aspect = -20;
    masks.push_back(new SelectrixMask(0, band, &img.world));
    for (SelectrixMask* m : masks) {
        // The model covers the oval alone, so a mask whose kind was replaced during setup has
        // nothing to compare.
        if (m->kind != K(SelectrixKind::Oval)) {
            delete m;
            continue;
        }
        for (int y = 0; y < 50; ++y) {
            m->ComputeShapeRow(y);
            for (int x = 0; x < 70; ++x)
                ASSERT_EQ(m->softRow[x], RefOval(*m, x, y))
                    << "variant " << m->variant << " at " << x << "," << y;
        }
        delete m;
    }
}
