/*
 * Checks how a SelectrixMask turns pixels into weights from 0 to 256 and what is then done with a
 * row of them: multiplied into values, averaged at corners, mixed into pixels or painted as grey.
 * Weights come from rows made on demand or from the plane that Prepare stores. Many tests set red
 * bytes so that the weights can be worked by hand; others compare two routes to one result, such
 * as prepared against unprepared, top-down against bottom-up, or fast loops against per-pixel
 * rows. Random inputs use fixed seeds, so a failing case can be repeated.
 */
#include <gtest/gtest.h>

#include <random>

#include "image/int_plane.h"
#include "memory_exception.h"
#include "select/mask_fixture.h"
#include "select/mask_row_loops.h"
#include "support/loop_paths.h"

namespace {

// The value is narrowed to a byte, so v must stay within 0..255; 256 would wrap to 0.
ArgbPixel RedOf(int v) { return ArgbPixel{255, uint8_t(v), 0, 0}; }

// A mask whose weight is the red byte itself: levels 0/256 give (v x 256) / 256 = v below 256.
struct RedRamp
{
    // Declared before the mask because members are initialised in this order and the mask's
    // constructor takes the address of img.world.
    TestImage img;
    SelectrixMask mask;
    explicit RedRamp(std::initializer_list<int> reds, bool bottomUp = false)
        : img(static_cast<int>(reds.size()), 2, bottomUp),
          mask(0, K(SelectrixKind::Red), 0.0f, 256.0f, ArgbPixel{}, &img.world)
    {
        // The pixels are written after the mask is constructed, so these tests rely on the mask
        // reading pixels when a row is asked for. Both rows get the same reds, so rows 0 and 1
        // have equal weights.
        int x = 0;
        for (int r : reds) {
            img.At(x, 0) = RedOf(r);
            img.At(x, 1) = RedOf(r);
            ++x;
        }
    }
};

// Fills in storage order, not image order: with the same seed a bottom-up image would show the
// rows the other way up. Copy through At when two images must show the same picture.
void RandomFill(TestImage& img, std::mt19937& rng)
{
    for (auto& p : img.store) p = ArgbPixel{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
}

}  // namespace

TEST(MultiplyWeightRow, HandWorkedProducts)
{
    // The weights are 128, 255, 0 and 64. Weight 255 is not full here: 256 comes back as 255,
    // since just 256 leaves a value unchanged.
    RedRamp r({128, 255, 0, 64});
    r.mask.Prepare(0);
    int32_t values[4] = {300, 256, 500, -100};
    r.mask.MultiplyWeightRow(values, 1);
    EXPECT_EQ(values[0], 150);  // (128 x 300) >> 8
    EXPECT_EQ(values[1], 255);  // (255 x 256) >> 8
    EXPECT_EQ(values[2], 0);
    EXPECT_EQ(values[3], -25);  // arithmetic shift
}

TEST(MultiplyWeightRow, NoneLeavesAndNothingZeroes)
{
    TestImage img(3, 2);
    SelectrixMask none(0, SelectrixSettings(), &img.world);
    SelectrixMask nothing;
    nothing.InitRegion(0, 0, 1, 1, 1, 1, 0, &img.world);
    ASSERT_EQ(nothing.kind, K(SelectrixKind::Nothing));
    int32_t a[3] = {10, 20, 30}, b[3] = {10, 20, 30};
    none.MultiplyWeightRow(a, 0);  // never prepared: neither needs to be
    nothing.MultiplyWeightRow(b, 0);
    EXPECT_EQ(a[2], 30);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[2], 0);
}

TEST(MultiplyWeightRow, RowsAndColumnsBeyondTheMaskCountAsZero)
{
    RedRamp r({200, 200});
    r.mask.Prepare(0);
    int32_t values[4] = {256, 256, 256, 256};
    // The last argument is the length of the caller's row. Columns 2 and 3 have no mask pixel, so
    // they are set to 0 rather than left at 256.
    r.mask.MultiplyWeightRow(values, 1, 4);  // a caller row wider than the mask
    EXPECT_EQ(values[0], 200);
    EXPECT_EQ(values[1], 200);
    EXPECT_EQ(values[2], 0);
    EXPECT_EQ(values[3], 0);
    int32_t below[2] = {256, 256};
    r.mask.MultiplyWeightRow(below, 2);  // the mask has two rows
    EXPECT_EQ(below[0], 0);
    // The length 1 is needed: without it the call covers the mask's whole width of two and would
    // write past this one-element array.
    int32_t narrow[1] = {256};
    r.mask.MultiplyWeightRow(narrow, 0, 1);  // a caller row narrower than the mask
    EXPECT_EQ(narrow[0], 200);
}

TEST(MultiplyWeightRow, UnpreparedMasksComputeTheSameRowsOnDemand)
{
    std::mt19937 rng(11);
    TestImage img(17, 9);
    RandomFill(img, rng);
    // A soft ramp, a hard threshold (equal levels) and a colour difference, so that the on-demand
    // route is compared for soft and hard masks alike.
    const SelectrixSettings settings[] = {
        SelectrixSettings(K(SelectrixKind::Luma), 30, 180, {}),
        SelectrixSettings(K(SelectrixKind::Luma), 100, 100, {}),  // hard
        SelectrixSettings(K(SelectrixKind::HueDiff), 0, 90, ArgbPixel{255, 10, 200, 30}),
    };
    for (const auto& s : settings) {
        SelectrixMask prepared(0, s, &img.world), lazy(0, s, &img.world);
        prepared.Prepare(0);
        for (int y = 0; y < 9; ++y) {
            int32_t a[17], b[17];
            // With 1000 as the start value, neighbouring weights differ by about 3.9 in the
            // product, so a weight that is off by one cannot be hidden by the shift.
            std::fill(a, a + 17, 1000);
            std::fill(b, b + 17, 1000);
            prepared.MultiplyWeightRow(a, y);
            lazy.MultiplyWeightRow(b, y);
            for (int x = 0; x < 17; ++x) ASSERT_EQ(a[x], b[x]) << s.kind << " " << x << "," << y;
        }
    }
    SelectrixMask region;
    region.InitRegion(0, 3, 2, 2, 7, 12, 2, &img.world);
    SelectrixMask regionLazy;
    regionLazy.InitRegion(0, 3, 2, 2, 7, 12, 2, &img.world);
    region.Prepare(0);
    for (int y = 0; y < 9; ++y) {
        int32_t a[17], b[17];
        // A start value of 256 makes the result the weight itself: (w x 256) >> 8 = w.
        std::fill(a, a + 17, 256);
        std::fill(b, b + 17, 256);
        region.MultiplyWeightRow(a, y);
        regionLazy.MultiplyWeightRow(b, y);
        for (int x = 0; x < 17; ++x) ASSERT_EQ(a[x], b[x]) << x << "," << y;
    }
}

TEST(Prepare, HardMaskStoresZeroAnd256)
{
    std::mt19937 rng(3);
    TestImage img(13, 7);
    RandomFill(img, rng);
    SelectrixMask m(0, K(SelectrixKind::Luma), 120, 120, ArgbPixel{}, &img.world);
    // Equal levels start out as a hard mask. Prepare stores its yes/no answers as weights 0 and
    // 256 and sets softWeights to 1, so this must be checked before the call.
    ASSERT_EQ(m.softWeights, 0);
    m.Prepare(0);
    ASSERT_NE(m.weights, nullptr);
    EXPECT_EQ(m.prepared, 1);
    EXPECT_EQ(m.softWeights, 1);
    EXPECT_EQ(m.allChosen, 0);
    EXPECT_EQ(m.weights->rows, 7);
    EXPECT_EQ(m.weights->cols, 13);
    int chosen = 0;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 13; ++x) {
            const int32_t w = m.weights->Row(y)[x];
            ASSERT_TRUE(w == 0 || w == 256);
            // Levels 120/120: Within from 120 up to the open end, on the full luma scale.
            const ArgbPixel p = img.At(x, y);
            // The luma factors 77 + 150 + 29 add up to 256, so the threshold is scaled by 256
            // instead of dividing the sum. Grey 120 gives 30720 and is chosen; with blue lowered
            // to 119 the sum is 30691 and it is not.
            EXPECT_EQ(w, 77 * p.red + 150 * p.green + 29 * p.blue >= 120 * 256 ? 256 : 0);
            chosen += w != 0;
        }
    // Makes sure the comparison above met chosen pixels and did not pass on a plane of zeros
    // alone.
    EXPECT_GT(chosen, 0);
}

TEST(Prepare, NoneAndNothingBuildNoPlaneAndASecondCallIsANoOp)
{
    TestImage img(4, 4);
    SelectrixMask none(0, SelectrixSettings(), &img.world);
    none.Prepare(0);
    // A None mask needs no plane, so prepared stays 0 after the call; code must not take prepared
    // == 0 as a sign that Prepare was never called.
    EXPECT_EQ(none.weights, nullptr);
    EXPECT_EQ(none.prepared, 0);
    RedRamp r({1, 2, 3});
    r.mask.Prepare(0);
    // The address is compared, not the contents: a second Prepare must keep the plane that is
    // already there.
    IntPlane* first = r.mask.weights;
    r.mask.Prepare(0);
    EXPECT_EQ(r.mask.weights, first);
}

TEST(Prepare, InterlacedMaskMakesAnInterlacedPlane)
{
    TestImage img(6, 6);
    // The leading 1 marks the mask as interlaced, and Prepare has to hand that on to the plane.
    SelectrixMask m(1, MakeSettings(SelectrixKind::Border, 0, 2, 0), &img.world);
    m.Prepare(0);
    ASSERT_NE(m.weights, nullptr);
    EXPECT_EQ(m.weights->interlaced, 1);
    EXPECT_EQ(m.weights->allRowsOpen, 1);
}

TEST(Prepare, BothStorageOrdersGiveTheSameWeights)
{
    std::mt19937 rng(5);
    const int w = 19, h = 11;
    TestImage top(w, h, false), bottom(w, h, true);
    RandomFill(top, rng);
    // Copies by image coordinates, so both images show the same picture while their stores hold
    // the rows in opposite order.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bottom.At(x, y) = top.At(x, y);
    // Confirms that the bottom-up image really is stored that way: row 0 starts at element 10 x 19
    // = 190, the last row of the store. Otherwise the comparison below would prove nothing about
    // storage order.
    ASSERT_EQ(RowAt(bottom.world, 0), bottom.store.data() + (h - 1) * w);
    std::vector<SelectrixSettings> settings;
    const SelectrixKind channels[] = {
        SelectrixKind::Luma,    SelectrixKind::Red,        SelectrixKind::Green,     SelectrixKind::Blue,
        SelectrixKind::Alpha,   SelectrixKind::Saturation, SelectrixKind::Lightness, SelectrixKind::RGBDiff,
        SelectrixKind::HSLDiff, SelectrixKind::ChromaDiff, SelectrixKind::HueDiff};
    for (SelectrixKind k : channels) {
        // Three level pairs for each channel: a rising ramp, a falling one with the levels
        // swapped, and a hard edge where they are equal.
        settings.push_back(SelectrixSettings(K(k), 40, 170, ArgbPixel{255, 90, 20, 200}));
        settings.push_back(SelectrixSettings(K(k), 150, 60, ArgbPixel{255, 90, 20, 200}));
        settings.push_back(SelectrixSettings(K(k), 90, 90, ArgbPixel{255, 90, 20, 200}));
    }
    settings.push_back(MakeSettings(SelectrixKind::Hue, 300, 400, 20));
    // Oval and wedge weights come from the position, not the colour. Their centre rows 4.3 and 5.2
    // lie off the middle row 5.5 of the image, so rows counted from the wrong end would give other
    // weights.
    SelectrixSettings oval = MakeSettings(SelectrixKind::Oval, -2, 5, 2);
    oval.centerRow = 4.3f;
    oval.centerColumn = 9.1f;
    settings.push_back(oval);
    SelectrixSettings wedge = MakeSettings(SelectrixKind::Wedge, 20, 150, 10);
    wedge.centerRow = 5.2f;
    wedge.centerColumn = 8.7f;
    settings.push_back(wedge);
    settings.push_back(MakeSettings(SelectrixKind::Border, 0, 3, 1));
    for (const auto& s : settings) {
        SelectrixMask a(0, s, &top.world), b(0, s, &bottom.world);
        a.Prepare(0);
        b.Prepare(0);
        ASSERT_NE(a.weights, nullptr) << s.kind;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(a.weights->Row(y)[x], b.weights->Row(y)[x]) << s.kind << " " << x << "," << y;
    }
}

TEST(GetWeightRow, RepeatsTheLastEntryInEveryCase)
{
    RedRamp r({10, 20, 30});
    // One entry more than the mask's three columns: with repeatLast set, the row takes width + 1
    // entries, and the buffer must have room for them. The -1 shows which entries were written.
    int32_t out[4] = {-1, -1, -1, -1};
    r.mask.GetWeightRow(0, out, 1);  // soft, on demand
    EXPECT_EQ(out[2], 30);
    EXPECT_EQ(out[3], 30);
    r.mask.Prepare(0);
    std::fill(out, out + 4, -1);
    r.mask.GetWeightRow(1, out, 1);  // prepared
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[3], 30);
    std::fill(out, out + 4, -1);
    r.mask.GetWeightRow(1, out, 0);
    EXPECT_EQ(out[3], -1);  // nothing beyond width without repeatLast

    TestImage img(3, 1, false, RedOf(90));
    SelectrixMask hard(0, K(SelectrixKind::Red), 50, 50, ArgbPixel{}, &img.world);
    hard.GetWeightRow(0, out, 1);
    EXPECT_EQ(out[0], 256);
    EXPECT_EQ(out[3], 256);
    // Equal numbers mean something else here. The constructor above takes levels, so 50/50 chooses
    // from 50 upward and red 90 gets 256; MakeSettings sets low and high directly, and 90 is not
    // in the band 5..5.
    SelectrixMask nothing(0, MakeSettings(SelectrixKind::Red, 5, 5, 0), &img.world);
    std::fill(out, out + 4, -1);
    nothing.GetWeightRow(0, out, 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[3], 0);
}

TEST(GetCornerWeights, AveragesEachTwoByTwoBlock)
{
    TestImage img(3, 3);
    // Weights by row: {0, 64, 128}, {256, 256, 0}, {128, 0, 64}.
    const int reds[3][3] = {{0, 64, 128}, {255, 255, 0}, {128, 0, 64}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) img.At(x, y) = RedOf(reds[y][x]);
    // Levels 0/255 instead of RedRamp's 0/256, so that red 255 reaches the full weight 256 rather
    // than stopping at 255.
    SelectrixMask m(0, K(SelectrixKind::Red), 0.0f, 255.0f, ArgbPixel{}, &img.world);
    // levels 0/255: weight (v x 256) / 255 -> 0, 64, 128, 256, 256, 0, 128, 0, 64
    int32_t out[3 * 4];
    // Rows 0 to 2 are asked for, the end row being exclusive. Each takes width + 1 = 4 entries, so
    // row 2 starts at out[8].
    m.GetCornerWeights(out, 0, 3);
    EXPECT_EQ(out[0], (0 + 64 + 256 + 256) >> 2);
    EXPECT_EQ(out[1], (64 + 128 + 256 + 0) >> 2);
    EXPECT_EQ(out[2], (128 + 128 + 0 + 0) >> 2);  // repeated last entry
    EXPECT_EQ(out[3], (128 + 0) >> 1);
    // The last image row averages with its predecessor.
    EXPECT_EQ(out[8], (128 + 0 + 256 + 256) >> 2);
    // A row's result depends on where the call starts. Row 2 gives (128 + 0 + 256 + 256) >> 2 =
    // 160 first when row 1 is part of the call, but 64 when it is the starting row and has no
    // predecessor to average with.
    int32_t last[4];
    m.GetCornerWeights(last, 2, 3);  // starts at the last row: averaged with itself
    EXPECT_EQ(last[0], (128 + 0 + 128 + 0) >> 2);
    EXPECT_EQ(last[3], 64);
}

TEST(ApplyToRow, MixesTowardTheUnprocessedPixel)
{
    RedRamp r({128, 0, 255});
    const ArgbPixel unprocessed[3] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    ArgbPixel processed[3] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    // The result replaces the processed row in place, and all four bytes are mixed, alpha
    // included. The mask is not prepared, so its weights are made from the image row passed in.
    r.mask.ApplyToRow(unprocessed, processed, RowAt(r.img.world, 0), 0);
    EXPECT_EQ(processed[0], (ArgbPixel{127, 127, 127, 127}));  // 255 + ((-255 x 128) >> 8)
    EXPECT_EQ(processed[1], (ArgbPixel{255, 255, 255, 255}));  // weight 0: unprocessed
    EXPECT_EQ(processed[2],
              (ArgbPixel{0, 0, 0, 0}));  // weight 255: (-255 x 255) >> 8 = floor(-254.004) = -255
    TestImage img(3, 1, false, RedOf(255));
    SelectrixMask full(0, K(SelectrixKind::Red), 0.0f, 255.0f, ArgbPixel{}, &img.world);
    ArgbPixel p2[3] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    full.ApplyToRow(unprocessed, p2, RowAt(img.world, 0), 0);
    EXPECT_EQ(p2[0], (ArgbPixel{0, 0, 0, 0}));  // weight 256: processed kept
    // A hard mask does no mixing: reds 128 and 0 lie below 200 and take the unprocessed pixel, 255
    // keeps the processed one.
    SelectrixMask hard(0, K(SelectrixKind::Red), 200, 200, ArgbPixel{}, &r.img.world);
    ArgbPixel p3[3] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    hard.ApplyToRow(unprocessed, p3, RowAt(r.img.world, 0), 0);  // chosen where red >= 200
    EXPECT_EQ(p3[0], unprocessed[0]);
    EXPECT_EQ(p3[2], (ArgbPixel{0, 0, 0, 0}));
}

TEST(ShowPixelsChosen, EverythingChosenIsWhite)
{
    // Starts fully transparent, so a pixel that is not painted, or whose alpha is not set, differs
    // from white.
    TestImage out(5, 4, false, ArgbPixel{0, 0, 0, 0});
    SelectrixMask none(0, SelectrixSettings(), &out.world);
    SelectrixMask all;
    all.InitRegion(0, 4, 0, 0, 3, 4, 0, &out.world);
    SelectrixMask* list[] = {&none, &all};
    ShowPixelsChosen(list, 2, &out.world);
    for (const auto& p : out.store) EXPECT_EQ(p, WhitePixel);
    TestImage empty(2, 2, false, ArgbPixel{0, 0, 0, 0});
    // A null list is fine with count 0. With no mask to hold anything back, the whole image counts
    // as chosen.
    ShowPixelsChosen(nullptr, 0, &empty.world);
    EXPECT_EQ(empty.At(1, 1), WhitePixel);
}

TEST(ShowPixelsChosen, EmptyRegionIsBlackWhateverTheSelection)
{
    TestImage src(4, 4, false, RedOf(100));
    SelectrixMask selection(0, K(SelectrixKind::Red), 0.0f, 256.0f, ArgbPixel{}, &src.world);
    SelectrixMask region;
    region.InitRegion(0, 1, 2, 2, 2, 3, 0, &src.world);
    ASSERT_EQ(region.kind, K(SelectrixKind::Nothing));
    // Runs with the empty region last and then first, since its black must win over the
    // selection's grey 100 at either place in the list.
    for (int order = 0; order < 2; ++order) {
        TestImage out(4, 4);
        SelectrixMask* list[2] = {&selection, &region};
        if (order) std::swap(list[0], list[1]);
        ShowPixelsChosen(list, 2, &out.world);
        for (const auto& p : out.store) EXPECT_EQ(p, BlackPixel) << order;
    }
}

TEST(ShowPixelsChosen, GreysAndTheirProduct)
{
    RedRamp r({254, 255, 128, 0});
    r.mask.Prepare(0);
    TestImage out(4, 2);
    SelectrixMask* one[] = {&r.mask};
    ShowPixelsChosen(one, 1, &out.world);
    EXPECT_EQ(out.At(0, 0), (ArgbPixel{255, 254, 254, 254}));
    EXPECT_EQ(out.At(1, 0), WhitePixel);  // 255 counts as full
    EXPECT_EQ(out.At(2, 1), (ArgbPixel{255, 128, 128, 128}));
    EXPECT_EQ(out.At(3, 1), (ArgbPixel{255, 0, 0, 0}));
    // The same mask may stand in a list twice; its weights are then multiplied with themselves,
    // for example (128 x 128) >> 8 = 64.
    SelectrixMask* two[] = {&r.mask, &r.mask};
    ShowPixelsChosen(two, 2, &out.world);
    EXPECT_EQ(out.At(0, 0), (ArgbPixel{255, 252, 252, 252}));  // (254 x 254) >> 8
    // Plain multiplication would give (255 x 255) >> 8 = 254, a light grey. White shows that 255
    // is taken as full in products too.
    EXPECT_EQ(out.At(1, 0), WhitePixel);
    EXPECT_EQ(out.At(2, 0), (ArgbPixel{255, 64, 64, 64}));
}

TEST(ShowPixelsChosen, AnImageLargerThanTheMaskIsPaintedBlackBeyondIt)
{
    RedRamp r({255, 255});  // 2 x 2 mask, weight 255
    TestImage out(4, 3, false, ArgbPixel{255, 9, 9, 9});
    SelectrixMask* list[] = {&r.mask};
    ShowPixelsChosen(list, 1, &out.world);
    EXPECT_EQ(out.At(1, 1), WhitePixel);
    EXPECT_EQ(out.At(2, 1), BlackPixel);
    EXPECT_EQ(out.At(0, 2), BlackPixel);
    TestImage small(1, 1, false, ArgbPixel{255, 9, 9, 9});  // and a smaller one stays within itself
    ShowPixelsChosen(list, 1, &small.world);
    EXPECT_EQ(small.At(0, 0), WhitePixel);
    TestImage second(4, 3, false, WhitePixel);
    // MultiplyByWeights scales the image's own colours instead of painting greys. White stays
    // white at weight 255, and pixels beyond the mask become black but keep alpha 255.
    r.mask.MultiplyByWeights(&second.world);
    EXPECT_EQ(second.At(1, 1), WhitePixel);
    EXPECT_EQ(second.At(3, 2), (ArgbPixel{255, 0, 0, 0}));
}

TEST(ShowPixelsChosen, BottomUpOutputGetsTheSamePicture)
{
    TestImage src(6, 5);
    // The value 40 x y + x differs for each pixel, so a swapped row or column shows up. Its
    // maximum, 40 x 4 + 5 = 165, stays below 255, where a weight would count as full.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) src.At(x, y) = RedOf(40 * y + x);
    SelectrixMask m(0, K(SelectrixKind::Red), 0.0f, 256.0f, ArgbPixel{}, &src.world);
    TestImage a(6, 5, false), b(6, 5, true);
    SelectrixMask* list[] = {&m};
    ShowPixelsChosen(list, 1, &a.world);
    ShowPixelsChosen(list, 1, &b.world);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(a.At(x, y), b.At(x, y));
            EXPECT_EQ(a.At(x, y).red, 40 * y + x);
        }
}

TEST(MaskWeights, ResetAndScale)
{
    RedRamp r({100, 200});
    // Both calls work on softRow as it stands, not on the pixels: the reds 100 and 200 do not
    // appear in the results. Reset fills it with 256, and scaling by 128 then gives (256 x 128) >>
    // 8 = 128.
    r.mask.ResetWeights();
    EXPECT_EQ(r.mask.softRow[1], 256);
    r.mask.ScaleWeights(128);
    EXPECT_EQ(r.mask.softRow[0], 128);
}

TEST(Prepare, PlaneAllocationFailurePassesTheExceptionAndKeepsRowsOnDemand)
{
    RedRamp r({40, 80, 120});
    // Armed after the mask is built, so that the count starts with Prepare's allocations and not
    // with the mask's own.
    FxAllocFailNth(1);  // the plane's values
    EXPECT_THROW(r.mask.Prepare(0), CMemoryException);
    // Switched off before anything else runs, so that a later allocation in this or another test
    // does not fail.
    FxAllocResetFailures();
    EXPECT_EQ(r.mask.prepared, 0);
    EXPECT_EQ(r.mask.weights, nullptr);
    // After the failed Prepare the mask must still work: it has no plane, so the rows are made
    // from the pixels as if Prepare had not been called.
    int32_t values[3] = {256, 256, 256};
    r.mask.MultiplyWeightRow(values, 1);
    EXPECT_EQ(values[0], 40);
    EXPECT_EQ(values[2], 120);
}

TEST(GetWeightRow, NoneMaskAnswersFullWeight)
{
    // An inverted empty band becomes None after its soft set-up; its rows are still full weight.
    TestImage img(3, 2, false, RedOf(80));
    SelectrixMask m(0, MakeSettings(SelectrixKind::Red, 60, 50, 5, 1), &img.world);
    ASSERT_EQ(m.kind, K(SelectrixKind::None));
    // softWeights is 1 although the kind is None, so code that looks at softWeights alone would
    // take this for a ramp. The kind has to decide, and both GetWeightRow and FillWeightRow then
    // give 256.
    ASSERT_EQ(m.softWeights, 1);
    int32_t out[4] = {0, 0, 0, 0};
    m.GetWeightRow(1, out, 1);
    EXPECT_EQ(out[0], 256);
    EXPECT_EQ(out[3], 256);
    m.FillWeightRow(0);
    EXPECT_EQ(m.softRow[2], 256);
}

namespace {

// A prepared plane (the byte-level and oval rows read their weight tables, on each loop path)
// against the same mask's rows made pixel by pixel, which Prepare's tables do not reach.
// Returns whether the settings made a plane (None and Nothing make none).
bool ExpectPreparedPlaneEqualsRows(const SelectrixSettings& s, int w, int h, uint32_t seed)
{
    // Odd seeds make a bottom-up image, so callers cover both storage orders by stepping the seed.
    TestImage img(w, h, seed % 2 == 1);
    std::mt19937 rng(seed);
    for (ArgbPixel& p : img.store)
        p = ArgbPixel{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
    SelectrixMask plain(0, s, &img.world);
    if (plain.kind == K(SelectrixKind::None) || plain.kind == K(SelectrixKind::Nothing)) return false;
    // The reference rows come from a mask that is never prepared. They are copied out because the
    // next FillWeightRow overwrites softRow.
    std::vector<std::vector<int32_t>> rows;
    for (int y = 0; y < h; ++y) {
        plain.FillWeightRow(y);
        rows.emplace_back(plain.softRow, plain.softRow + w);
    }
    // A new mask is built inside the lambda so that Prepare runs again on each loop path. A failed
    // ASSERT leaves just the lambda, so the function still returns true and the plane is counted.
    ForEachLoopPath([&] {
        SelectrixMask fast(0, s, &img.world);
        fast.Prepare(0);
        ASSERT_NE(fast.weights, nullptr);
        EXPECT_EQ(fast.levelWeights, nullptr) << "the tables live only while Prepare runs";
        EXPECT_EQ(fast.ovalWeights, nullptr);
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(std::vector<int32_t>(fast.weights->Row(y), fast.weights->Row(y) + w), rows[y])
                << "kind " << s.kind << " invert " << int{s.invert} << " width " << w << " row " << y;
    });
    return true;
}

TEST(Prepare, ByteLevelRowsEqualThePerPixelRamps)
{
    uint32_t seed = 1;
    int planes = 0;
    for (SelectrixKind kind : {SelectrixKind::Luma, SelectrixKind::Red, SelectrixKind::Green, SelectrixKind::Blue,
                               SelectrixKind::Alpha, SelectrixKind::Lightness})
        for (const auto& [black, white] : {std::pair{40.0f, 200.0f}, std::pair{200.0f, 40.0f}, std::pair{0.0f, 0.0f},
                                          std::pair{128.0f, 129.0f}})
            for (uint8_t invert : {0, 1}) {
                SelectrixSettings s(K(kind), black, white, ArgbPixel{});
                s.invert = invert;
                // Width 1 leaves nothing for a loop that takes several pixels at a time, and 37
                // leaves a remainder for any power-of-two block size above one.
                planes += ExpectPreparedPlaneEqualsRows(s, seed % 3 == 0 ? 1 : 37, 5, seed);
                ++seed;
            }
    // The loops make 6 x 4 x 2 = 48 settings. The bound leaves room for those that become None or
    // Nothing, but fails if most cases were skipped.
    EXPECT_GE(planes, 40);
}

TEST(Prepare, OvalRowsEqualThePerPixelRoots)
{
    // Every variant (soft and hard edges, inverted), stretched either way, centres on and off the
    // image, and an oval so far off that its columns leave the table loop's reach.
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int planes = 0;
    for (int round = 0; round < 48; ++round) {
        SelectrixSettings s = MakeSettings(SelectrixKind::Oval, round % 4 == 0 ? 3.0f : 0.0f, 5.0f + unit(rng) * 90.0f,
                                           round % 3 == 0 ? 0.0f : unit(rng) * 40.0f, uint8_t(round % 2));
        // The image has 41 rows and, apart from the width 1 rounds, 102 to 148 columns, so these
        // ranges put centres inside it and beyond its edges. Column 3000 in round 47 is the
        // far-off case.
        s.centerRow = -10.0f + unit(rng) * 60.0f;
        s.centerColumn = round == 47 ? 3000.0f : -20.0f + unit(rng) * 140.0f;
        s.aspect = round % 5 == 0 ? 0.0f : unit(rng) * 60.0f - 30.0f;
        s.aspectIsAmount = uint8_t(round % 7 != 3);
        // Without aspectIsAmount the aspect is taken another way, so the signed value from above
        // is replaced by a positive one between 0.3 and 2.3.
        if (!s.aspectIsAmount) s.aspect = 0.3f + unit(rng) * 2.0f;
        s.scale = round % 6 == 1 ? 1.7f : 1.0f;
        SCOPED_TRACE(round);
        planes += ExpectPreparedPlaneEqualsRows(s, round % 8 == 0 ? 1 : 101 + round, 41, static_cast<uint32_t>(round));
    }
    // Unlike the byte-level test this allows no skipped round: each setting must stay an Oval and
    // make a plane.
    EXPECT_EQ(planes, 48);
}

}  // namespace

namespace {

TEST(MultiplyWeightRow, TheRowLoopsKeepTheLow32BitsOfTheShiftedProduct)
{
    // Weights of a plane and any 32-bit values, also those whose product passes 32 bits; odd
    // lengths end in the plain loop.
    std::mt19937 rng(17);
    // Holds ten entries, matching the % 10 below; change both together. The large ones push the
    // product past 32 bits.
    const int32_t special[] = {0, 1, -1, 255, 256, 257, INT32_MAX, INT32_MIN, 1 << 23, -(1 << 23)};
    // Eight is one full AVX2 register of 32-bit values, 29 is three of them plus five left over,
    // and 1 is remainder alone.
    for (int n : {1, 8, 29}) {
        std::vector<int32_t> values(n), weights(n);
        for (int x = 0; x < n; ++x) {
            values[x] = x % 3 == 0 ? special[rng() % 10] : static_cast<int32_t>(rng());
            weights[x] = x % 4 == 0 ? special[rng() % 10] : static_cast<int32_t>(rng() % 257);
        }
        // The product is formed in 64 bits and shifted before it is cut to 32. INT32_MAX x 256
        // needs 39 bits yet shifts back to INT32_MAX, whereas INT32_MIN x INT32_MIN is 2^62,
        // shifts to 2^54 and leaves 0 in the low 32 bits.
        std::vector<int32_t> expected(n);
        for (int x = 0; x < n; ++x)
            expected[x] = static_cast<int32_t>(static_cast<uint32_t>((int64_t{weights[x]} * values[x]) >> 8));
        ForEachLoopPath([&] {
            // The loop multiplies in place, so each path needs its own copy of the values.
            std::vector<int32_t> got = values;
            WeightedValuesRow(UseAvx2(), got.data(), weights.data(), n);
            EXPECT_EQ(got, expected) << n;
        });
    }
}

}  // namespace
