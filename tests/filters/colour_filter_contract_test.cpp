// What every colour-filter procedure shares: the mask limits it to the chosen pixels, the mix lays
// the source back, the soft and the hard paths agree, progress stops the walk, storage order does
// not matter, and unusable images are left alone.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "colour_filter_test_support.h"
#include "filters/colour_filters.h"
#include "filters/gradient_map.h"
#include "filters/table_filters.h"

namespace {

using FilterRun = std::function<void(HostServices*, TQXWorld*, TQXWorld*, TQXWorld*, SelectrixSettings, float)>;

// Hides a filter's own parameters behind one call shape, so that the tests vary just the pictures,
// the mask settings and the mix. The arguments of run are host, source, destination, mask image,
// mask settings and mix in percent.
struct FilterCase
{
    const char* name;
    FilterRun run;
};

// Built on the first call and returned by reference, so the cases stay valid for the whole run. A
// filter added here enters every test below. It has to treat each pixel by itself, since the tests
// compare pixel i of a masked run with pixel i of the full run. Channel shuffle drops the mask
// image because its procedure is called without one.
const std::vector<FilterCase>& AllFilters()
{
    static const std::vector<FilterCase> filters = {
        {"invert rgb", [](auto h, auto s, auto d, auto m, auto set, float mix) { MaskedInvert(h, s, d, m, set, mix, 0, 0); }},
        {"invert luminance", [](auto h, auto s, auto d, auto m, auto set, float mix) { MaskedInvert(h, s, d, m, set, mix, 9, 0); }},
        {"invert hue", [](auto h, auto s, auto d, auto m, auto set, float mix) { MaskedInvert(h, s, d, m, set, mix, 10, 0); }},
        {"hsl shift", [](auto h, auto s, auto d, auto m, auto set, float mix) { MaskedHslShift(h, s, d, m, set, mix, 120.0f, 20.0f, 10.0f, 0); }},
        {"gain from black", [](auto h, auto s, auto d, auto m, auto set, float mix) { MaskedChannelGain(h, s, d, m, set, mix, 40.0f, -30.0f, 85.0f, 0, 0); }},
        {"gain from white", [](auto h, auto s, auto d, auto m, auto set, float mix) { MaskedChannelGain(h, s, d, m, set, mix, 40.0f, -30.0f, 85.0f, 1, 0); }},
        {"gain offset", [](auto h, auto s, auto d, auto m, auto set, float mix) { MaskedChannelGain(h, s, d, m, set, mix, 30.0f, -40.0f, 300.7f, 2, 0); }},
        {"levels", [](auto h, auto s, auto d, auto m, auto set, float mix) { MaskedLevels(h, s, d, m, set, mix, 20.0f, 220.0f, 0.7f, 10.0f, 240.0f, 0, 0); }},
        {"levels alpha", [](auto h, auto s, auto d, auto m, auto set, float mix) { MaskedLevels(h, s, d, m, set, mix, 0.0f, 255.0f, 1.0f, 255.0f, 0.0f, 8, 0); }},
        {"contrast red", [](auto h, auto s, auto d, auto m, auto set, float mix) { MaskedContrast(h, s, d, m, set, mix, 10.0f, 40.0f, 1, 0); }},
        {"two colour ramp", [](auto h, auto s, auto d, auto m, auto set, float mix) {
             MaskedTwoColorRamp(h, s, d, m, set, mix, Argb(255, 200, 0, 40), Argb(255, 10, 250, 90), 1.5f, 0, 0, 0, 0);
         }},
        {"three colour gradient", [](auto h, auto s, auto d, auto m, auto set, float mix) {
             MaskedThreeColorGradient(h, s, d, m, set, mix, Argb(255, 0, 0, 80), Argb(255, 250, 20, 0),
                                      Argb(255, 255, 255, 200), 100.0f, 1.0f, 1, 2, 0, 0);
         }},
        {"channel shuffle", [](auto h, auto s, auto d, auto, auto set, float mix) { MaskedChannelShuffle(h, s, d, set, mix, 3, 1, 2, 0, 0); }},
    };
    return filters;
}

// FillPattern gives alphas from 255 - 7 x 8 = 199 up to 255, so alpha 9 cannot come from a copied
// source pixel. A marker found in a destination therefore means that nothing was written there.
const ArgbPixel kMarker = Argb(9, 8, 7, 6);

// The filter over the pattern with every pixel chosen: the reference the other runs are held to.
std::vector<ArgbPixel> FullResult(const FilterCase& f, int w, int h)
{
    FilterPicture src(w, h), dst(w, h, kMarker);
    FillPattern(src);
    ScriptedHost host;
    // The source doubles as the mask image, which decides nothing here because ChooseAll takes
    // every pixel. Mix 0 leaves the filtered value at full weight.
    f.run(&host, &src.world, &dst.world, &src.world, ChooseAll(), 0.0f);
    return dst.Rows();
}

}  // namespace

TEST(ColourFilterContract, EveryFilterChangesThePattern)
{
    // Guards the other tests: a filter that changed nothing would pass them all.
    for (const auto& f : AllFilters()) {
        SCOPED_TRACE(f.name);
        FilterPicture src(6, 4);
        FillPattern(src);
        const std::vector<ArgbPixel> full = FullResult(f, 6, 4);
        // This asks for at least one changed pixel; the loop after it asks that each pixel was
        // written, even where the filter keeps the value.
        EXPECT_NE(full, src.Rows());
        for (const ArgbPixel& p : full) ASSERT_NE(p, kMarker);
    }
}

TEST(ColourFilterContract, HardMaskLimitsTheFilterToChosenPixels)
{
    for (const auto& f : AllFilters()) {
        SCOPED_TRACE(f.name);
        const std::vector<ArgbPixel> full = FullResult(f, 7, 5);
        FilterPicture src(7, 5), dst(7, 5, kMarker);
        FillPattern(src);
        ScriptedHost host;
        f.run(&host, &src.world, &dst.world, &src.world, RedWithin(0.0f), 0.0f);
        const std::vector<ArgbPixel> in = src.Rows(), out = dst.Rows();
        // Unchosen pixels must be copied, not skipped, because the destination began as markers.
        // On row 0 the reds run 150, 20, 250, 150, so pixels 0 and 3 take the full result and
        // pixels 1 and 2 the source.
        for (std::size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(out[i], RedChosen(in[i]) ? full[i] : in[i]) << "pixel " << i;
    }
}

TEST(ColourFilterContract, SoftPathEqualsHardPathWhereWeightsAreWhole)
{
    // Precondition: with softness 10 the pattern's weights are soft rows holding only 0 and 256.
    FilterPicture src(7, 5), dstHard(7, 5, kMarker), dstSoft(7, 5, kMarker);
    FillPattern(src);
    SelectrixMask probe(0, RedWithin(10.0f), &src.world);
    // Must end the test on failure: the loop below reads softRow, and without soft weights the
    // hard and soft runs would no longer compare two different paths.
    ASSERT_TRUE(probe.ok && probe.softWeights);
    for (int y = 0; y < 5; ++y) {
        // softRow holds one row at a time, so it is refilled before each y is read. Red 150 lies
        // 50 inside both ends of 100..200, while 20 and 250 lie 80 and 50 outside, all further
        // than the softness of 10; hence the whole weights.
        probe.FillWeightRow(y);
        for (int x = 0; x < 7; ++x) ASSERT_EQ(probe.softRow[x], RedChosen(src.At(x, y)) ? 256 : 0);
    }
    for (const auto& f : AllFilters()) {
        SCOPED_TRACE(f.name);
        FilterPicture hard(7, 5, kMarker), soft(7, 5, kMarker);
        ScriptedHost host;
        f.run(&host, &src.world, &hard.world, &src.world, RedWithin(0.0f), 0.0f);
        f.run(&host, &src.world, &soft.world, &src.world, RedWithin(10.0f), 0.0f);
        EXPECT_EQ(hard.Rows(), soft.Rows());
        // A mix too small to weigh anything takes the soft loop in the table filters: same bytes.
        FilterPicture tiny(7, 5, kMarker);
        // 0.2 x 2.56 = 0.512 truncates to 0, so the processed pixel keeps its full weight of 256
        // although the mix is not zero.
        f.run(&host, &src.world, &tiny.world, &src.world, RedWithin(0.0f), 0.2f);
        EXPECT_EQ(hard.Rows(), tiny.Rows());
    }
}

TEST(ColourFilterContract, MixLaysTheSourceBack)
{
    for (const auto& f : AllFilters()) {
        SCOPED_TRACE(f.name);
        const std::vector<ArgbPixel> full = FullResult(f, 5, 3);
        FilterPicture src(5, 3), all(5, 3, kMarker), half(5, 3, kMarker);
        FillPattern(src);
        ScriptedHost host;
        // trunc(100 x 2.56) = 256 leaves the processed pixel a weight of 0, so s + 0 is the source
        // byte exactly.
        f.run(&host, &src.world, &all.world, &src.world, ChooseAll(), 100.0f);
        EXPECT_EQ(all.Rows(), src.Rows()) << "mix 100 leaves the source";
        // Mix 50: weight 256 - trunc(50 x 2.56) = 128 on every byte, s + (((p - s) x 128) >> 8).
        f.run(&host, &src.world, &half.world, &src.world, ChooseAll(), 50.0f);
        const std::vector<ArgbPixel> in = src.Rows(), out = half.Rows();
        // The shift rounds down for negative differences as well: s = 10, p = 5 gives 10 + (-640
        // >> 8) = 10 - 3 = 7, where a division by 256 would truncate to -2 and give 8. Replacing
        // one by the other breaks the byte-for-byte match.
        auto mix = [](int s, int p) { return static_cast<uint8_t>(s + (((p - s) * 128) >> 8)); };
        for (std::size_t i = 0; i < in.size(); ++i) {
            const ArgbPixel s = in[i], p = full[i];
            ASSERT_EQ(out[i], ArgbPixel(mix(s.alpha, p.alpha), mix(s.red, p.red), mix(s.green, p.green),
                                        mix(s.blue, p.blue)))
                << "pixel " << i;
        }
    }
}

TEST(ColourFilterContract, MaskThatChoosesNothingLeavesTheSource)
{
    for (const auto& f : AllFilters()) {
        SCOPED_TRACE(f.name);
        // Mix 0 keeps the weight at 256 and mix 30 lowers it to 256 - trunc(76.8) = 180. An
        // unchosen pixel has to come out as the source either way.
        for (float mix : {0.0f, 30.0f}) {
            FilterPicture src(4, 3), dst(4, 3, kMarker);
            FillPattern(src);
            ScriptedHost host;
            f.run(&host, &src.world, &dst.world, &src.world, ChooseNothing(), mix);
            EXPECT_EQ(dst.Rows(), src.Rows()) << "mix " << mix;
        }
    }
}

TEST(ColourFilterContract, BottomUpStorageGivesTheSameImage)
{
    for (const auto& f : AllFilters()) {
        SCOPED_TRACE(f.name);
        // The three masks cover every pixel chosen, hard rows and soft rows, since each may step
        // through the storage in a loop of its own. Mix 20 adds the blend, with a weight of 256 -
        // trunc(51.2) = 205.
        for (const SelectrixSettings& set : {ChooseAll(), RedWithin(0.0f), RedWithin(10.0f)}) {
            FilterPicture srcDown(6, 4), srcUp(6, 4, ArgbPixel(), true);
            // FillPattern writes through At, which addresses image positions, so both pictures
            // hold the same image although their rows lie in opposite order in memory.
            FillPattern(srcDown);
            FillPattern(srcUp);
            FilterPicture dstDown(6, 4, kMarker), dstUp(6, 4, kMarker, true);
            ScriptedHost host;
            f.run(&host, &srcDown.world, &dstDown.world, &srcDown.world, set, 20.0f);
            f.run(&host, &srcUp.world, &dstUp.world, &srcUp.world, set, 20.0f);
            EXPECT_EQ(dstDown.Rows(), dstUp.Rows());
        }
    }
}

TEST(ColourFilterContract, StopAnsweredAtRow64LeavesTheRestUnwritten)
{
    for (const auto& f : AllFilters()) {
        SCOPED_TRACE(f.name);
        const std::string name = f.name;
        if (name == "levels alpha" || name == "contrast red") continue;  // their finisher covers every row
        for (float mix : {0.0f, 40.0f}) {
            // 70 rows make one full block of 64 and a remainder of six, enough for a second
            // progress query with rows still to lose. ref takes the uninterrupted run that the
            // first 64 rows are compared with.
            FilterPicture src(3, 70), dst(3, 70, kMarker), ref(3, 70, kMarker);
            FillPattern(src);
            // Each run needs its own host because progressCalls keeps counting; never keeps the
            // default stopAtCall, which does not stop the walk.
            ScriptedHost host, never;
            host.stopAtCall = 2;  // the query before row 64
            f.run(&host, &src.world, &dst.world, &src.world, ChooseAll(), mix);
            f.run(&never, &src.world, &ref.world, &src.world, ChooseAll(), mix);
            EXPECT_EQ(host.progressCalls, 2);
            EXPECT_EQ(never.progressCalls, 2);  // before rows 0 and 64
            for (int y = 0; y < 70; ++y)
                for (int x = 0; x < 3; ++x)
                    ASSERT_EQ(dst.At(x, y), y < 64 ? ref.At(x, y) : kMarker) << x << "," << y;
        }
    }
}

TEST(ColourFilterContract, UnusableImagesAreLeftAlone)
{
    for (const auto& f : AllFilters()) {
        SCOPED_TRACE(f.name);
        FilterPicture src(4, 3), narrow(3, 3, kMarker), shortDst(4, 2, kMarker), dst(4, 3, kMarker);
        FillPattern(src);
        ScriptedHost host;
        // The destination is one column too narrow here and one row too short in the next call.
        // Neither may be filled even in part, so a size mismatch is refused and not clipped.
        f.run(&host, &src.world, &narrow.world, &src.world, ChooseAll(), 0.0f);
        f.run(&host, &src.world, &shortDst.world, &src.world, ChooseAll(), 0.0f);
        // A default TQXWorld describes no image; it serves first as source and mask, then as
        // destination.
        TQXWorld empty;
        f.run(&host, &empty, &dst.world, &empty, ChooseAll(), 0.0f);
        f.run(&host, &src.world, &empty, &src.world, ChooseAll(), 0.0f);
        for (const auto& p : narrow.pixels) ASSERT_EQ(p, kMarker);
        for (const auto& p : shortDst.pixels) ASSERT_EQ(p, kMarker);
        for (const auto& p : dst.pixels) ASSERT_EQ(p, kMarker);
        // A walk asks for progress before row 0, so a count of zero shows that the images were
        // refused before any row was begun.
        EXPECT_EQ(host.progressCalls, 0);
    }
}

TEST(ColourFilterContract, MissingMaskImageMeasuresTheSource)
{
    for (const auto& f : AllFilters()) {
        SCOPED_TRACE(f.name);
        FilterPicture src(5, 4), withMask(5, 4, kMarker), without(5, 4, kMarker);
        FillPattern(src);
        ScriptedHost host;
        f.run(&host, &src.world, &withMask.world, &src.world, RedWithin(0.0f), 0.0f);
        // With no mask image the red range must be measured on the source, which is what the run
        // above passes explicitly. Channel shuffle ignores this argument, so its two runs are the
        // same call.
        f.run(&host, &src.world, &without.world, nullptr, RedWithin(0.0f), 0.0f);
        EXPECT_EQ(withMask.Rows(), without.Rows());
    }
}
