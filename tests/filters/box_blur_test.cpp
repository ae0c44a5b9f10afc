/*
 * Pins the box blur passes to results worked by hand, mostly on single lines small enough to check
 * on paper. Helpers turn a list of values into a one-row or one-column picture, run a pass and
 * read the red channel back, so the same line can test rows and columns. Later tests cover what a
 * single line cannot show: separate channels, bottom-up storage, alpha-only passes, in-place
 * blurring and the single-column variants. Row passes take the destination first, column passes
 * the source first.
 */
#include "filters/box_blur.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/tqx_world.h"

namespace {

// A picture that owns its pixels and lends them to a world. At goes through RowAt, so y means the
// image row for either storage direction, while the vector itself is in memory order.
struct Picture
{
    std::vector<ArgbPixel> pixels;
    TQXWorld world;
    int width, height;
    Picture(int w, int h, bool bottomUp = false)
        : pixels(static_cast<std::size_t>(w) * h), width(w), height(h)
    {
        world.Wrap(static_cast<int16_t>(w), static_cast<int16_t>(bottomUp ? -h : h), 4 * w,
                   reinterpret_cast<uint8_t*>(pixels.data()), 0);
    }
    ArgbPixel& At(int x, int y) { return RowAt(world, y)[x]; }
};

// A line of values written into every channel, scaled per channel so the channels differ.
ArgbPixel Spread(int v)
{
    // Green falls as the others rise, so swapped channels give a different pixel: 200 becomes 200,
    // 100, 55, 66.
    return ArgbPixel(static_cast<uint8_t>(v), static_cast<uint8_t>(v / 2), static_cast<uint8_t>(255 - v),
                     static_cast<uint8_t>(v / 3));
}

Picture Row(const std::vector<int>& v)
{
    Picture p(static_cast<int>(v.size()), 1);
    for (std::size_t i = 0; i < v.size(); ++i)
        p.At(static_cast<int>(i), 0) = ArgbPixel(static_cast<uint8_t>(v[i]), static_cast<uint8_t>(v[i]),
                                                 static_cast<uint8_t>(v[i]), static_cast<uint8_t>(v[i]));
    return p;
}

Picture Column(const std::vector<int>& v)
{
    Picture p(1, static_cast<int>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i)
        p.At(0, static_cast<int>(i)) = ArgbPixel(static_cast<uint8_t>(v[i]), static_cast<uint8_t>(v[i]),
                                                 static_cast<uint8_t>(v[i]), static_cast<uint8_t>(v[i]));
    return p;
}

// Red alone is enough for these lines, because Row and Column write the same value into all four
// channels.
std::vector<int> Red(Picture& p)
{
    std::vector<int> out;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) out.push_back(p.At(x, y).red);
    return out;
}

// The four passes on one line through a row image and a column image.
enum class Kind { Whole, Fractional };
// The meaning of a depends on the kind: a radius for whole passes, a tap count for fractional
// ones. Taps n with fraction f weigh 256 up to distance n - 1 and f at distance n, which is a
// radius of n - 1 + f / 256.
std::vector<int> BlurRow(const std::vector<int>& v, Kind kind, int a, int f = 0)
{
    Picture src = Row(v), dst(static_cast<int>(v.size()), 1);
    if (kind == Kind::Whole)
        BoxBlurRows(&dst.world, &src.world, a);
    else
        BoxBlurRowsFractional(&dst.world, &src.world, a, f);
    return Red(dst);
}
std::vector<int> BlurColumn(const std::vector<int>& v, Kind kind, int a, int f = 0)
{
    Picture src = Column(v), dst(1, static_cast<int>(v.size()));
    if (kind == Kind::Whole)
        BoxBlurColumns(&src.world, &dst.world, a);
    else
        BoxBlurColumnsFractional(&src.world, &dst.world, a, f);
    return Red(dst);
}

}  // namespace

TEST(BoxBlur, WindowsAreClippedToTheLine)
{
    struct Case
    {
        std::vector<int> line;
        Kind kind;
        int a, f;
        std::vector<int> expected;
        const char* why;
    };
    // Each output is divided by the weights that fall inside the line, and the quotient is cut. In
    // the second case output 0 is (256 x 30 + 256 x 60 + 128 x 90) / 640 = 54, and output 1 is
    // (256 x 180 + 128 x 120) / 896 = 68.
    const Case cases[] = {
        {{30, 60, 90, 120},
         Kind::Whole,
         2,
         0,
         {60, 75, 75, 90},
         "r = L/2 on an even line: nothing past the end"},
        {{30, 60, 90, 120},
         Kind::Fractional,
         2,
         128,
         {54, 68, 81, 96},
         "taps L/2: the end taps present only"},
        {{10, 20, 30, 40, 50},
         Kind::Whole,
         10,
         0,
         {20, 25, 30, 35, 40},
         "radius cut to 2: output 2 the mean of all"},
        {{0, 0, 255, 0, 0},
         Kind::Fractional,
         1,
         128,
         {0, 63, 127, 63, 0},
         "r = 0.5: (256 v + 128 neighbours) / 512"},
        {{255, 0, 0, 0, 0},
         Kind::Fractional,
         1,
         128,
         {170, 63, 0, 0, 0},
         "first output (256 v0 + 128 v1) / 384"},
        {{7, 99, 3, 250}, Kind::Whole, 0, 0, {7, 99, 3, 250}, "radius 0 copies"},
        {{7, 99, 3, 250}, Kind::Fractional, 1, 0, {7, 99, 3, 250}, "taps 1, fraction 0 copies"},
        {{200}, Kind::Whole, 3, 0, {200}, "a line of one pixel is copied"},
        {{200}, Kind::Fractional, 1, 128, {200}, "... also for a fractional radius (no divisor 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(BlurRow(c.line, c.kind, c.a, c.f), c.expected);
        EXPECT_EQ(BlurColumn(c.line, c.kind, c.a, c.f), c.expected);
    }
}

TEST(BoxBlur, FlatLinesStayFlatIncludingWhite)
{
    // White is the critical value. For radius 1 the interior is (21845 x 765 + 255) >> 16 = 255;
    // without the added 255 it would drop to 254. At 61 pixels even radius 20 has full windows in
    // the middle.
    for (int v : {0, 1, 128, 254, 255})
        for (int a : {1, 3, 7, 20}) {
            const std::vector<int> flat(61, v);
            EXPECT_EQ(BlurRow(flat, Kind::Whole, a), flat) << v << " r " << a;
            EXPECT_EQ(BlurColumn(flat, Kind::Whole, a), flat) << v << " r " << a;
            EXPECT_EQ(BlurRow(flat, Kind::Fractional, a, 100), flat) << v << " n " << a;
            EXPECT_EQ(BlurColumn(flat, Kind::Fractional, a, 100), flat) << v << " n " << a;
        }
}

TEST(BoxBlur, ColumnPassDividesItsLastFullWindowExactly)
{
    // taps 1, fraction 1: E = 258, R = 32513, B = 254 x 255 = 64770. Output 3 of [0, 0, 2, 0, 255]
    // has the window sum 1 x (2 + 255) = 257: the row pass's (R x 257 + B) >> 23 gives 1, the column
    // pass divides exactly (its interior ends one output earlier) and gives 257 / 258 = 0.
    const std::vector<int> line = {0, 0, 2, 0, 255};
    // The two passes must disagree here, so giving them a common end for the interior would break
    // one of these lines.
    EXPECT_EQ(BlurRow(line, Kind::Fractional, 1, 1)[3], 1);
    EXPECT_EQ(BlurColumn(line, Kind::Fractional, 1, 1)[3], 0);
}

TEST(BoxBlur, AllFourChannelsAreBlurredAlike)
{
    Picture src(6, 1), dst(6, 1);
    const int v[6] = {0, 30, 200, 255, 10, 90};
    for (int x = 0; x < 6; ++x) src.At(x, 0) = Spread(v[x]);
    BoxBlurRows(&dst.world, &src.world, 1);
    // Output 1 (interior): the window 0, 30, 200 per channel, (21845 s + 255) >> 16.
    auto mean3 = [](int s) { return (21845 * s + 255) >> 16; };
    // The channel sums are 230, 115, 535 and 76, which makes the expected pixel 76, 38, 178, 25.
    EXPECT_EQ(
        dst.At(1, 0),
        ArgbPixel(static_cast<uint8_t>(mean3(230)), static_cast<uint8_t>(mean3(0 + 15 + 100)),
                  static_cast<uint8_t>(mean3(255 + 225 + 55)), static_cast<uint8_t>(mean3(0 + 10 + 66))));
}

TEST(BoxBlur, BottomUpStorageGivesTheSameImage)
{
    std::mt19937 rng(3);
    for (int trial = 0; trial < 6; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 17), h = 1 + static_cast<int>(rng() % 13);
        Picture a(w, h), b(w, h, true), ta(w, h), tb(w, h, true), oa(w, h), ob(w, h, true);
        // Both pictures receive the same image through At, though their rows lie in opposite order
        // in memory. The final check must go through At for the same reason.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                a.At(x, y) = b.At(x, y) = ArgbPixel(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                                                    static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
        const int taps = 1 + static_cast<int>(rng() % 5), f = static_cast<int>(rng() % 256);
        BoxBlurRowsFractional(&ta.world, &a.world, taps, f);
        BoxBlurRowsFractional(&tb.world, &b.world, taps, f);
        BoxBlurColumnsFractional(&ta.world, &oa.world, taps, f);
        BoxBlurColumnsFractional(&tb.world, &ob.world, taps, f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(oa.At(x, y), ob.At(x, y)) << trial << " " << x << "," << y;
    }
}

// The single bright pixel sits at the end of the line, where the column pass stops using its
// interior formula before the row pass does. Both must still agree: for taps 1 and fraction 77,
// output 7 is 77 x 255 / 410, cut to 47 either way.
TEST(BoxBlur, LastRowSpreadsUpLikeLastColumnSpreadsLeft)
{
    std::vector<int> line(9, 0);
    line.back() = 255;
    for (int taps : {1, 2, 3}) {
        EXPECT_EQ(BlurRow(line, Kind::Whole, taps), BlurColumn(line, Kind::Whole, taps)) << taps;
        EXPECT_EQ(BlurRow(line, Kind::Fractional, taps, 77), BlurColumn(line, Kind::Fractional, taps, 77))
            << taps;
    }
}

// Source and destination have different colours, so the test shows both that the destination keeps
// its own and that none leak in from the source. Its old alpha of 9 must be replaced in every
// pixel.
TEST(BoxBlur, AlphaPassesLeaveColourUntouched)
{
    Picture src(4, 3), dst(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            src.At(x, y) = ArgbPixel(static_cast<uint8_t>(x == 3 ? 255 : 0), 1, 2, 3);
            dst.At(x, y) = ArgbPixel(9, 40, 50, 60);
        }
    AlphaBlurRows(&dst.world, &src.world, 1);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(dst.At(0, y), ArgbPixel(0, 40, 50, 60));
        EXPECT_EQ(dst.At(2, y), ArgbPixel(85, 40, 50, 60));   // interior: (21845 x 255 + 255) >> 16
        EXPECT_EQ(dst.At(3, y), ArgbPixel(127, 40, 50, 60));  // end: 255 / 2
    }
}

TEST(BoxBlurWorld, BlursAlphaInPlaceWithRadiiIn256ths)
{
    Picture p(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            p.At(x, y) = ArgbPixel(static_cast<uint8_t>(x == 2 ? 255 : 0), static_cast<uint8_t>(10 * x),
                                   static_cast<uint8_t>(y), 7);
    BoxBlurWorld(&p.world, 256, 0, 1);  // rows radius 1, columns radius 0 (a copy); interlaced ignored
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(p.At(0, y), ArgbPixel(0, 0, static_cast<uint8_t>(y), 7));
        EXPECT_EQ(p.At(1, y), ArgbPixel(85, 10, static_cast<uint8_t>(y), 7));
        EXPECT_EQ(p.At(2, y), ArgbPixel(85, 20, static_cast<uint8_t>(y), 7));
        EXPECT_EQ(p.At(3, y), ArgbPixel(85, 30, static_cast<uint8_t>(y), 7));
        EXPECT_EQ(p.At(4, y), ArgbPixel(0, 40, static_cast<uint8_t>(y), 7));
    }
    // 384 = taps 2, fraction 128 along the columns of a single bright row.
    Picture q(1, 5);
    q.At(0, 4) = ArgbPixel(255, 1, 1, 1);
    for (int y = 0; y < 4; ++y) q.At(0, y) = ArgbPixel(0, 1, 1, 1);
    // Width 1 and horizontal radius 0 leave the row pass nothing to change, so the values checked
    // come from the columns alone.
    BoxBlurWorld(&q.world, 0, 384);
    // Weights 256 within 1, 128 at 2; rows 2..4 see the last row: 128 x 255 / 1024 (row 2, interior
    // of a column pass ends at L - n - 2 = 1, so exact), 256 x 255 / 896, 256 x 255 / 640.
    EXPECT_EQ(q.At(0, 2).alpha, 31);
    // A full window weighs 3 x 256 + 2 x 128 = 1024. Row 3 loses one outer tap, leaving 896; row 4
    // loses an outer and an inner one, leaving 640.
    EXPECT_EQ(q.At(0, 3).alpha, 72);
    EXPECT_EQ(q.At(0, 4).alpha, 102);
    EXPECT_EQ(q.At(0, 1).alpha, 0);
    EXPECT_EQ(q.At(0, 4).red, 1);
}

// The empty world was never wrapped around pixels, and it is tried as destination and as source. A
// row pass given one world for both must return without writing, whereas BoxBlurWorld is meant to
// work in place.
TEST(BoxBlur, EmptyOrSameImageDoesNothing)
{
    Picture p(3, 3);
    for (auto& px : p.pixels) px = ArgbPixel(1, 2, 3, 4);
    TQXWorld empty;
    BoxBlurRows(&empty, &p.world, 1);
    BoxBlurRows(&p.world, &empty, 1);
    BoxBlurRows(&p.world, &p.world, 1);
    BoxBlurWorld(&empty, 256, 256);
    for (const auto& px : p.pixels) EXPECT_EQ(px, ArgbPixel(1, 2, 3, 4));
}

// Compares the pass over all columns with the calls that take one column index. Taps run up to 24
// and heights from 1 to 40, so windows longer than the column occur too. Fractional and whole
// radii alternate, and every third source is bottom-up.
TEST(BoxBlur, ColumnsAtOnceEqualColumnByColumn)
{
    std::mt19937 rng(21);
    for (int trial = 0; trial < 12; ++trial) {
        const int w = 1 + static_cast<int>(rng() % 19), h = 1 + static_cast<int>(rng() % 40);
        Picture src(w, h, trial % 3 == 0), all(w, h), one(w, h), alphaAll(w, h), alphaOne(w, h);
        for (auto& px : src.pixels)
            px = ArgbPixel(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                           static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
        const int taps = static_cast<int>(rng() % 25), f = static_cast<int>(rng() % 256);
        const bool fractional = trial % 2 == 0;
        if (fractional) {
            BoxBlurColumnsFractional(&src.world, &all.world, taps, f);
            for (int x = 0; x < w; ++x) {
                BoxBlurColumnFractional(&src.world, &one.world, taps, f, x);
                // The alpha variant gets its own destination, which starts out zeroed, so a colour
                // written by mistake would show as a red value other than 0.
                AlphaBlurColumnFractional(&src.world, &alphaOne.world, taps, f, x);
            }
        } else {
            BoxBlurColumns(&src.world, &all.world, taps);
            for (int x = 0; x < w; ++x) {
                BoxBlurColumn(&src.world, &one.world, taps, x);
                AlphaBlurColumn(&src.world, &alphaOne.world, taps, x);
            }
        }
        ASSERT_EQ(all.pixels, one.pixels) << trial;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Blurring alpha alone must give the same alpha as the pass that handles four
                // channels together.
                ASSERT_EQ(alphaOne.At(x, y).alpha, all.At(x, y).alpha) << trial;
                ASSERT_EQ(alphaOne.At(x, y).red, 0) << trial;  // the colours are not written
            }
    }
}
