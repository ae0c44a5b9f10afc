#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "select/mask_fixture.h"
#include "select/wedge_edges.h"

namespace {

constexpr int32_t kIn = static_cast<int32_t>(WedgeClass::Inside);
constexpr int32_t kOut = static_cast<int32_t>(WedgeClass::Outside);
constexpr int32_t kBandClass = static_cast<int32_t>(WedgeClass::Band);
constexpr int32_t kBoundaryClass = static_cast<int32_t>(WedgeClass::Boundary);

SelectrixSettings WedgeSettings(float low, float high, float softness, float centerRow, float centerColumn,
                                uint8_t invert = 0)
{
    SelectrixSettings s = MakeSettings(SelectrixKind::Wedge, low, high, softness, invert);
    s.centerRow = centerRow;
    s.centerColumn = centerColumn;
    return s;
}

// Independent model of the wedge's weights: the pixel's share of the sharp wedge (24 x 24
// supersampling of the angle from the centre, 0 right, 90 down), and with a soft width of a degree
// or more the smaller of that share and the linear ramp at the pixel centre's angle.
double AngleFromLow(double low, double cy, double cx, double px, double py)
{
    const double th = std::atan2(py - cy, px - cx) * 180.0 / M_PI;
    double a = std::fmod(th - low, 360.0);
    return a < 0 ? a + 360.0 : a;
}

double ReferenceWeight(double low, double high, double soft, double cy, double cx, int x, int y)
{
    const double span = high - low;
    const double s = soft + 1.0 / 256;
    int inside = 0;
    const int n = 24;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            inside += AngleFromLow(low, cy, cx, x + (i + 0.5) / n, y + (j + 0.5) / n) <= span;
    const double share = double(inside) / (n * n);
    if (soft < 1.0) return share * 256.0;
    const double a = AngleFromLow(low, cy, cx, x + 0.5, y + 0.5);
    double ramp;
    if (a > span)
        ramp = 0;
    else if (a < s)
        ramp = a / s;
    else if (a > span - s)
        ramp = (span - a) / s;
    else
        ramp = 1;
    return std::min(ramp, share) * 256.0;
}

// The class of pixel x in row y by the mask's runs; -1 when no run reaches it.
int32_t PixelClass(const SelectrixMask& m, int32_t y, int32_t x)
{
    WedgeRun runs[kWedgeRunCapacity];
    int32_t count = 0;
    m.ScanWedgeSpans(y, runs, &count);
    for (int32_t r = 0; r < count; ++r)
        if (x < runs[r].end) return runs[r].cls;
    return -1;
}

struct WedgeCase;
bool TouchesBothRays(const WedgeCase& c, int x, int y);

struct WedgeCase
{
    float low, high, soft, cy, cx;
    const char* why;
};

const WedgeCase kWedges[] = {
    {10, 80, 0, 12.3f, 9.6f, "sharp slice in the lower right"},
    {10, 80, 5, 12.3f, 9.6f, "soft slice"},
    {-30, 30, 10, 11.7f, 14.2f, "across the 0 degree seam"},
    {170, 190, 2, 12.5f, 20.25f, "across the 180 degree seam"},
    {-178, 90, 0, 13.1f, 15.4f, "a ray next to the seam"},
    {20, 300, 0, 12.6f, 11.4f, "more than half a turn"},
    {-100, 30, 0, 12.0f, 12.0f, "centre on a pixel corner"},
    {45, 135, 3, 2.5f, 15.5f, "centre near the top"},
};

bool TouchesBothRays(const WedgeCase& c, int x, int y)
{
    const double span = c.high - c.low;
    bool beyondHigh = false, beforeLow = false;
    for (int j = 0; j <= 8; ++j)
        for (int i = 0; i <= 8; ++i) {
            const double a = AngleFromLow(c.low, c.cy, c.cx, x + i / 8.0, y + j / 8.0);
            if (a > span) {
                if (a - span < 360.0 - a)
                    beyondHigh = true;
                else
                    beforeLow = true;
            }
        }
    return beyondHigh && beforeLow;
}

double MaxErrorAwayFromTheCentre(const WedgeCase& c, int w, int h, bool interlacedUnused = false)
{
    (void)interlacedUnused;
    TestImage img(w, h);
    SelectrixMask m(0, WedgeSettings(c.low, c.high, c.soft, c.cy, c.cx), &img.world);
    EXPECT_EQ(m.kind, K(SelectrixKind::Wedge));
    double worst = 0;
    for (int y = 0; y < h; ++y) {
        m.ComputeShapeRow(y);
        for (int x = 0; x < w; ++x) {
            const double dx = x + 0.5 - c.cx, dy = y + 0.5 - c.cy;
            if (dx * dx + dy * dy < 2.0 * 2.0 || TouchesBothRays(c, x, y))
                continue;  // near the apex a pixel holds both rays; each ray's coverage is its own
            const double ref = ReferenceWeight(c.low, c.high, c.soft, c.cy, c.cx, x, y);
            const double err = std::fabs(m.softRow[x] - ref);
            if (err > worst) worst = err;
            EXPECT_LE(err, 8.0) << c.why << " at " << x << "," << y << " got " << m.softRow[x] << " want "
                                << ref;
        }
    }
    return worst;
}

}  // namespace

TEST(WedgeRows, FollowTheSupersampledWedge)
{
    for (const auto& c : kWedges) {
        SCOPED_TRACE(c.why);
        MaxErrorAwayFromTheCentre(c, 32, 26);
    }
}

TEST(WedgeRows, ApexPixelOfACentreOnAPixelCorner)
{
    // The pixel whose corner is the centre holds 0..90 degrees; 0..30 of it is inside: tan 30 / 2.
    TestImage img(20, 20);
    SelectrixMask m(0, WedgeSettings(-100, 30, 0, 10.0f, 10.0f), &img.world);
    m.ComputeShapeRow(10);
    EXPECT_NEAR(m.softRow[10], 256 * std::tan(M_PI / 6) / 2, 2.0);
    SelectrixMask wide(0, WedgeSettings(-150, 200, 0, 10.0f, 10.0f), &img.world);
    wide.ComputeShapeRow(10);
    // Pixel (10,10) spans 0..90: all inside (-150..200 covers 0..90).
    EXPECT_EQ(wide.softRow[10], 256);
    // -160..200 is a whole turn: the mask chooses every pixel, the apex's too, as kind None;
    // one degree less stays a Wedge.
    SelectrixMask full(0, WedgeSettings(-160, 200, 0, 10.0f, 10.0f), &img.world);
    EXPECT_EQ(full.kind, K(SelectrixKind::None));
    EXPECT_EQ(full.allChosen, 1);
    std::vector<int32_t> weights(20, -1);
    for (int y = 0; y < 20; ++y) {
        full.GetWeightRow(y, weights.data(), 0);
        for (int x = 0; x < 20; ++x) ASSERT_EQ(weights[x], 256) << x << "," << y;
    }
    SelectrixMask almost(0, WedgeSettings(-160, 199, 0, 10.0f, 10.0f), &img.world);
    EXPECT_EQ(almost.kind, K(SelectrixKind::Wedge));
}

TEST(WedgeRows, ExactWeightsOnTheCentreRow)
{
    // Centre (row 10.5, column 0.5): pixels of row 10 lie at angle 0 exactly, so a = -256 x low.
    // Low -100/256 degree gives a = 100, low -50/256 gives a = 50; the high ray is at 90.
    // Pixel 76 lies wholly in the soft band beyond the low ray (it crosses grid line 10 at 73.8 and
    // its inner edge crosses line 11 at 47.2): with softness 1 (s = 257) its weight is the ramp
    // 100 x 256 / 257 = 99.6. Pixel 20 has its top corners outside: the low ray's coverage. Its line
    // lies 0.3636 (low -100/256) or 0.4318 (low -50/256) of a pixel below the pixel's top across the
    // pixel, so the part below it (inside) is 256 - 93 = 163 or 256 - 110 = 146. Softness 0.5
    // (s = 129, under one degree) takes the coverage alone; softness 1 and 2 (s = 257, 513) take the
    // smaller of coverage and ramp: 99, and 50 x 256 / 513 = 24.9.
    struct Case
    {
        float low, softness;
        int32_t s;
        int x;
        int32_t cls, weight;
    } const cases[] = {
        {-100.0f / 256, 1.0f, 257, 76, kBandClass, 99},
        {-100.0f / 256, 1.0f, 257, 20, kBoundaryClass, 99},
        {-50.0f / 256, 0.5f, 129, 20, kBoundaryClass, 146},
        {-50.0f / 256, 2.0f, 513, 20, kBoundaryClass, 24},
    };
    TestImage img(80, 21);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "low x 256 = " << c.low * 256 << ", softness " << c.softness);
        SelectrixMask m(0, WedgeSettings(c.low, 90, c.softness, 10.5f, 0.5f), &img.world);
        ASSERT_EQ(m.kind, K(SelectrixKind::Wedge));
        ASSERT_EQ(m.wedgeSoft256, c.s);
        EXPECT_EQ(PixelClass(m, 10, c.x), c.cls) << c.x;
        m.ComputeShapeRow(10);
        EXPECT_EQ(m.softRow[c.x], c.weight) << c.x;
    }
}

TEST(WedgeEdges, SliceInTheLowerHalf)
{
    TestImage img(40, 30);
    SelectrixMask m(0, WedgeSettings(10, 80, 5, 10.5f, 20.0f), &img.world);
    ASSERT_EQ(m.kind, K(SelectrixKind::Wedge));
    EXPECT_EQ(m.wedgeHalfOutside[0], 1);  // L + R = 80 < 180
    EXPECT_EQ(m.wedgeHalfOutside[1], 0);
    EXPECT_EQ(m.wedgeBandCount[1], 2);
    EXPECT_EQ(m.wedgeBandCode[1][0], 1);
    EXPECT_EQ(m.wedgeBandCode[1][1], 2);
    EXPECT_FLOAT_EQ(m.wedgeHalfAngles[1][0], 80.0f);
    EXPECT_NEAR(m.wedgeHalfAngles[1][1], 74.996, 1e-3);
    EXPECT_NEAR(m.wedgeHalfAngles[1][2], 15.004, 1e-3);
    EXPECT_FLOAT_EQ(m.wedgeHalfAngles[1][3], 10.0f);
    const WedgeLineRecord& line = m.wedgeRows[20];  // dy = 9.5
    ASSERT_EQ(line.bandCount, 2);
    EXPECT_NEAR(line.bands[0].start, 9.5 / std::tan(80 * M_PI / 180) + 20, 1e-3);
    EXPECT_NEAR(line.bands[1].end, 9.5 / std::tan(10 * M_PI / 180) + 20, 1e-2);
    WedgeRun r;
    line.ClassAt(&r, 0, 40);
    EXPECT_EQ(r.cls, kOut);
    line.ClassAt(&r, 25, 40);  // between the bands
    EXPECT_EQ(r.cls, kIn);
    line.ClassAt(&r, 39, 40);  // the second band starts at 55.4: Inside up to the line's end
    EXPECT_EQ(r.cls, kIn);
    EXPECT_EQ(r.end, 40);
    line.ClassAt(&r, 60, 100);  // in the second band (55.4 to 73.9)
    EXPECT_EQ(r.cls, kBandClass);
    EXPECT_EQ(r.end, 73);
    line.ClassAt(&r, 80, 100);  // beyond it: the band's class-after
    EXPECT_EQ(r.cls, kOut);
    EXPECT_EQ(m.wedgeRows[5].allOutside, 1);
}

TEST(WedgeEdges, SeamClassesAndCodes)
{
    TestImage img(30, 30);
    SelectrixMask across0(0, WedgeSettings(-30, 30, 10, 15, 15), &img.world);
    EXPECT_EQ(across0.wedgeBandCount[0], 1);
    EXPECT_EQ(across0.wedgeBandCount[1], 1);
    EXPECT_EQ(across0.wedgeBandCode[0][0], 1);
    EXPECT_EQ(across0.wedgeBandCode[1][0], 1);
    EXPECT_FLOAT_EQ(across0.wedgeHalfAngles[0][0], -30.0f);
    EXPECT_NEAR(across0.wedgeHalfAngles[0][1], -19.996, 1e-3);

    SelectrixMask across180(0, WedgeSettings(170, 190, 2, 15, 15), &img.world);
    EXPECT_FLOAT_EQ(across180.wedgeAngles[1], -170.0f);
    EXPECT_NEAR(across180.wedgeAngles[2], 172.004, 1e-3);
    EXPECT_NEAR(across180.wedgeAngles[3], -172.004, 1e-3);
    EXPECT_EQ(across180.wedgeBandCode[0][0], 2);
    EXPECT_EQ(across180.wedgeBandCode[1][0], 2);
    EXPECT_EQ(across180.wedgeBandCount[0], 1);

    SelectrixMask full(0, WedgeSettings(0, 360, 10, 15, 15), &img.world);
    EXPECT_EQ(full.wedgeFull, 1);
    EXPECT_EQ(full.wedgeSortedCount, 2);
    EXPECT_EQ(full.wedgeBandCode[0][0], 4);
    EXPECT_EQ(full.wedgeBandCode[1][0], 4);
    EXPECT_NEAR(full.wedgeHalfAngles[1][0], 10.004, 1e-3);
    EXPECT_NEAR(full.wedgeHalfAngles[0][0], -10.004, 1e-3);
}

TEST(WedgeEdges, NormalisedAngles)
{
    TestImage img(8, 8);
    struct
    {
        float low, high, L, H;
    } const cases[] = {{350, 400, -10, 40},   {-190, -100, 170, -100}, {540, 600, 180, -120},
                       {180, 200, 180, -160}, {-180, -90, -180, -90},  {1e12f, 1e12f + 90, 0, 0}};
    for (const auto& c : cases) {
        SelectrixMask m(0, WedgeSettings(c.low, c.high, 0, 4, 4), &img.world);
        if (c.low > 1e11f) {
            // A huge angle must not hang the normalisation: it ends in -180..180.
            EXPECT_LE(std::fabs(m.wedgeAngles[0]), 180.0f);
            continue;
        }
        EXPECT_FLOAT_EQ(m.wedgeAngles[0], c.L) << c.low;
        EXPECT_FLOAT_EQ(m.wedgeAngles[1], c.H) << c.high;
    }
}

TEST(WedgeRows, FullWedgeIsEverywhereChosen)
{
    TestImage img(16, 16);
    SelectrixMask m(0, WedgeSettings(0, 360, 10, 8, 8), &img.world);
    ASSERT_GE(m.wedgeSpanMinusTwoSoft256, 46080);
    for (int y = 0; y < 16; ++y) {
        m.ComputeShapeRow(y);
        for (int x = 0; x < 16; ++x) ASSERT_EQ(m.softRow[x], 256) << x << "," << y;
    }
}

TEST(WedgeRows, OverlappingBandsNeverReachFull)
{
    TestImage img(24, 24);
    SelectrixMask m(0, WedgeSettings(20, 40, 15, 4, 4), &img.world);
    ASSERT_EQ(m.wedgeBandsOverlap, 1);
    int peak = 0;
    for (int y = 0; y < 24; ++y) {
        m.ComputeShapeRow(y);
        for (int x = 0; x < 24; ++x) {
            EXPECT_LT(m.softRow[x], 256);
            peak = std::max(peak, m.softRow[x]);
        }
    }
    EXPECT_GT(peak, 128);  // 20 / 15.004 of the way: the peak at the middle ray is about 170
}

TEST(WedgeRows, InvertedWedgeIsTheComplement)
{
    TestImage img(24, 24);
    SelectrixMask m(0, WedgeSettings(30, 120, 0, 11.3f, 12.6f), &img.world);
    SelectrixMask inv(0, WedgeSettings(30, 120, 0, 11.3f, 12.6f, 1), &img.world);
    EXPECT_FLOAT_EQ(inv.wedgeLow, 120.0f);
    EXPECT_FLOAT_EQ(inv.wedgeHigh, 390.0f);
    EXPECT_EQ(inv.variant, V(SelectrixVariant::Within));
    for (int y = 0; y < 24; ++y) {
        m.ComputeShapeRow(y);
        inv.ComputeShapeRow(y);
        for (int x = 0; x < 24; ++x) {
            const double dx = x + 0.5 - 12.6, dy = y + 0.5 - 11.3;
            if (dx * dx + dy * dy < 4) continue;
            EXPECT_NEAR(m.softRow[x] + inv.softRow[x], 256, 4) << x << "," << y;
        }
    }
}

TEST(WedgeRows, StraddlingRowIsOneBoundaryRun)
{
    TestImage img(10, 10);
    SelectrixMask m(0, WedgeSettings(-179, -1, 0, 5.0f, 5.0f), &img.world);  // upper half
    // Force the fast-path check: top line Inside, bottom line Outside.
    m.wedgeRows[4].allInside = 1;
    m.wedgeRows[4].allOutside = 0;
    m.wedgeRows[4].allBand = 0;
    m.wedgeRows[4].bandCount = 0;
    m.wedgeRows[5].allInside = 0;
    m.wedgeRows[5].allOutside = 1;
    m.wedgeRows[5].allBand = 0;
    m.wedgeRows[5].bandCount = 0;
    WedgeRun runs[kWedgeRunCapacity];
    int32_t count = 0;
    m.ScanWedgeSpans(4, runs, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(runs[0].cls, kBoundaryClass);
    EXPECT_EQ(runs[0].end, 10);
    m.wedgeRows[4].allInside = 0;
    m.wedgeRows[4].allOutside = 1;
    m.ScanWedgeSpans(4, runs, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(runs[0].cls, kOut);
}

TEST(WedgeRows, RunsCoverTheRowWithoutEmptyRuns)
{
    for (const auto& c : kWedges) {
        TestImage img(31, 25);
        SelectrixMask m(0, WedgeSettings(c.low, c.high, c.soft, c.cy, c.cx), &img.world);
        for (int y = 0; y < 25; ++y) {
            WedgeRun runs[kWedgeRunCapacity];
            int32_t count = 0;
            m.ScanWedgeSpans(y, runs, &count);
            ASSERT_GE(count, 1);
            ASSERT_LE(count, 17);
            int32_t x = 0;
            for (int i = 0; i < count; ++i) {
                EXPECT_GT(runs[i].end, x) << c.why << " row " << y;
                x = runs[i].end;
            }
            EXPECT_EQ(x, 31);
        }
    }
}

TEST(WedgeEdges, ClassMerge)
{
    int32_t in = kIn, out = kOut, band = kBandClass;
    EXPECT_EQ(MergeCornerClasses(&in, &in, &in, &in), kIn);
    EXPECT_EQ(MergeCornerClasses(&in, &out, &in, &in), kBoundaryClass);
    EXPECT_EQ(MergeCornerClasses(&in, &band, &in, &in), kBandClass);
    EXPECT_EQ(MergeCornerClasses(&band, &band, &band, &band), kBandClass);
}

namespace {
// A wedge mask whose line table answers nothing, so that the geometric step decides.
struct GeometricWedge
{
    TestImage img{30, 30};
    SelectrixMask m;
    GeometricWedge(float high, float low, float cy, float cx)
        : m(0, WedgeSettings(-170, 170, 0, cy, cx), &img.world)
    {
        m.wedgeHigh = high;
        m.wedgeLow = low;
        for (int y = 0; y <= 30; ++y) m.wedgeRows[y].bandCount = 0;
    }
};
}  // namespace

TEST(WedgeCoverage, GeometricStep)
{
    GeometricWedge diag(45, 45, 10.4f, 10.0f);
    EXPECT_EQ(diag.m.WedgeCoverage(11, 11, 0), 210);  // bottom-left triangle 0.6 x 0.6 / 2 outside
    EXPECT_EQ(diag.m.WedgeCoverage(11, 11, 1), 46);

    GeometricWedge vertical(90, 90, 10.0f, 10.3f);
    EXPECT_EQ(vertical.m.WedgeCoverage(5, 10, 0), 180);
    EXPECT_EQ(vertical.m.WedgeCoverage(5, 10, 1), 76);
    EXPECT_EQ(vertical.m.WedgeCoverage(5, 11, 0), 256);
    EXPECT_EQ(vertical.m.WedgeCoverage(5, 9, 0), 0);

    GeometricWedge horizontal(0, 0, 10.25f, 10.0f);
    EXPECT_EQ(horizontal.m.WedgeCoverage(10, 3, 0), 64);
    EXPECT_EQ(horizontal.m.WedgeCoverage(10, 3, 1), 192);
    EXPECT_EQ(horizontal.m.WedgeCoverage(11, 3, 0), 0);
    EXPECT_EQ(horizontal.m.WedgeCoverage(9, 3, 0), 256);
    GeometricWedge half(180, 180, 10.25f, 10.0f);
    EXPECT_EQ(half.m.WedgeCoverage(10, 3, 0), 192);

    GeometricWedge minus90(-90, -90, 10.0f, 10.3f);  // becomes 270
    EXPECT_EQ(minus90.m.WedgeCoverage(5, 10, 0), 76);
    GeometricWedge turns(720, -360, 10.25f, 10.0f);  // 720 -> 0; -360 -> 360, horizontal
    EXPECT_EQ(turns.m.WedgeCoverage(10, 3, 0), 64);
    EXPECT_EQ(turns.m.WedgeCoverage(10, 3, 1), 192);

    // A line through a pixel corner: the share is the triangle, not 0 or 256.
    GeometricWedge apex(30, 30, 10.0f, 10.0f);
    EXPECT_NEAR(apex.m.WedgeCoverage(10, 10, 0), 256 * std::tan(M_PI / 6) / 2, 1.0);
    GeometricWedge apex200(200, 200, 10.0f, 10.0f);
    EXPECT_NEAR(apex200.m.WedgeCoverage(10, 10, 0), 256 - 256 * std::tan(M_PI / 9) / 2, 1.0);
    GeometricWedge apex120(120, 120, 10.0f, 10.0f);
    EXPECT_NEAR(apex120.m.WedgeCoverage(10, 9, 0), 256 * std::tan(M_PI / 6) / 2, 1.0);
}

TEST(WedgeCoverage, TableStep)
{
    GeometricWedge w(45, 45, 10.0f, 10.0f);
    WedgeLineRecord& top = w.m.wedgeRows[5];
    WedgeLineRecord& bottom = w.m.wedgeRows[6];
    top.bandCount = bottom.bandCount = 1;
    top.bands[0] = WedgeBand{1, 7.1f, 1e20f};
    bottom.bands[0] = WedgeBand{1, 7.3f, 1e20f};
    EXPECT_EQ(w.m.WedgeCoverage(5, 7, 0), 205);  // v = trunc(0.4 x 128) = 51
    top.bands[0] = WedgeBand{2, -1e20f, 7.1f};
    bottom.bands[0] = WedgeBand{2, -1e20f, 7.3f};
    EXPECT_EQ(w.m.WedgeCoverage(5, 7, 1), 51);
    WedgeCrossing c;
    top.FindOuterCrossing(&c, 7);
    EXPECT_EQ(c.kind, 2);
    EXPECT_FLOAT_EQ(c.x, 7.1f);
    top.FindOuterCrossing(&c, 8);
    EXPECT_EQ(c.kind, 0);
    // Crossings of different kinds, or on one grid line only: the geometric step decides. The 45
    // degree line through (10, 10) meets rows 5..6 at columns 5..6, left of pixel (7, 5), and the
    // inside of a high ray at 45 lies right of it: 256, not the table's 205 or 51.
    bottom.bands[0] = WedgeBand{1, 7.3f, 1e20f};
    EXPECT_EQ(w.m.WedgeCoverage(5, 7, 0), 256);
    EXPECT_EQ(w.m.WedgeCoverage(5, 7, 1), 0);
    bottom.bandCount = 0;
    EXPECT_EQ(w.m.WedgeCoverage(5, 7, 0), 256);
}

TEST(WedgeRows, InterlacedDoublesTheVerticalOffsets)
{
    // Centre row 10.5: pixel row 10 + k of the field lies where row 10 + 2k of the frame does. The
    // pixel centres have the same angles, so away from the boundary the weights are equal; on it the
    // area coverage of the field's taller pixel differs.
    TestImage img(30, 30);
    SelectrixMask field(1, WedgeSettings(20, 70, 6, 10.5f, 4.25f), &img.world);
    SelectrixMask frame(0, WedgeSettings(20, 70, 6, 10.5f, 4.25f), &img.world);
    int exact = 0;
    for (int k = 2; k < 9; ++k) {
        field.ComputeShapeRow(10 + k);
        frame.ComputeShapeRow(10 + 2 * k);
        for (int x = 0; x < 30; ++x) {
            EXPECT_NEAR(field.softRow[x], frame.softRow[x], 40) << k << " " << x;
            if (PixelClass(field, 10 + k, x) != kBoundaryClass &&
                PixelClass(frame, 10 + 2 * k, x) != kBoundaryClass) {
                EXPECT_EQ(field.softRow[x], frame.softRow[x]) << k << " " << x;
                exact += field.softRow[x] > 0 && field.softRow[x] < 256;
            }
        }
    }
    EXPECT_GE(exact, 5);  // ramp pixels among them, not only 0 and 256
}

TEST(WedgeRows, BoundaryPixelTakesTheRayNearerRoundTheCircle)
{
    // Low ray at -178, high ray at 90. Pixel (15, 10) lies at 180 degrees from the centre: 2 degrees
    // from the low ray across the seam, 90 from the high one, so the low ray's coverage counts.
    TestImage img(30, 30);
    SelectrixMask m(0, WedgeSettings(-178, 90, 0, 10.5f, 20.5f), &img.world);
    m.ComputeShapeRow(10);
    // The low ray's line lies 5 x tan 2 degrees above the pixel's middle; the part above it is inside.
    const double share = 0.5 - 5.0 * std::tan(2.0 * M_PI / 180.0);
    EXPECT_NEAR(m.softRow[15], 256 * share, 2.0);
}
