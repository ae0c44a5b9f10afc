// The constant-light fast spans against the plain blenders they replace, byte for byte: every mode,
// both blenders, both instruction sets where the processor has them.
#include "effect/constant_light_spans.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "composite/hsl_color.h"
#include "effect/light_blenders.h"
#include "image/cpu_features.h"
#include "image/tqx_world.h"
#include "support/odd_address_row.h"
#include "workers/band_runner.h"
#include "workers/worker_pool.h"

namespace {

using Isa = ConstantLightSpans::Isa;

// Plain comes first and is listed on every machine; Avx2 joins it just where UseAvx2() reports the
// support. Loops over this list therefore shrink to one pass on an older processor instead of
// running instructions it lacks.
std::vector<Isa> Isas()
{
    std::vector<Isa> isas{Isa::Plain};
    if (UseAvx2())
        isas.push_back(Isa::Avx2);
    return isas;
}

// The fast spans for (mode, k) over the sources and intensities, beside the plain blender's.
void ExpectSameAsPlain(int32_t mode, const LightKernelParams& k, const std::vector<ArgbPixel>& in,
                       const std::vector<int32_t>& intensities, int64_t framePixels)
{
    // One object serves both blenders and every instruction set below. framePixels is a number
    // handed to the constructor and need not match in.size().
    const ConstantLightSpans spans(mode, k, framePixels);
    for (bool direct : {true, false}) {
        // A blender that the spans do not claim for this mode and k is skipped without a failure,
        // which lets callers sweep modes and settings freely. What must be claimed is asserted in
        // other tests.
        if (direct ? !spans.CoversDirect(mode, k) : !spans.CoversAmbient(mode, k))
            continue;
        // The plain row starts as 1,2,3,4 and the fast row as 5,6,7,8. A pixel that either side
        // leaves unwritten keeps its own fill, so even one skipped by both shows up as a mismatch.
        std::vector<ArgbPixel> plain(in.size(), ArgbPixel(1, 2, 3, 4));
        (direct ? DirectSpanBlender(mode) : LightSpanBlender(mode))(in.data(), in.data() + in.size(), plain.data(),
                                                                     intensities.data(), k);
        for (Isa isa : Isas()) {
            std::vector<ArgbPixel> fast(in.size(), ArgbPixel(5, 6, 7, 8));
            spans.Blend(direct, in.data(), in.data() + in.size(), fast.data(), intensities.data(), isa);
            // Comparing pixel by pixel names the first bad position and its intensity. A failed
            // ASSERT returns from this helper alone, so the calling test goes on to its next case.
            for (std::size_t x = 0; x < in.size(); ++x)
                ASSERT_EQ(fast[x], plain[x]) << "mode " << mode << (direct ? " direct" : " ambient") << " isa "
                                             << static_cast<int>(isa) << " pixel " << x << " intensity "
                                             << intensities[x];
            // Rows at an address that is not a multiple of 4.
            OddAddressRow oddIn(in), oddOut(in.size());
            // The source and output rows are shifted here, while the intensities stay in their
            // ordinary vector of int32_t.
            spans.Blend(direct, oddIn.data(), oddIn.data() + in.size(), oddOut.data(), intensities.data(), isa);
            ASSERT_EQ(oddOut.Pixels(), plain) << "mode " << mode << " at an odd address";
        }
    }
}

TEST(ConstantLightSpans, RandomSpansMatchThePlainBlendersInEveryMode)
{
    // The fixed seed makes a failure repeatable with the same build. Where several rng() calls
    // share one argument list, C++ leaves their order open, so another compiler may deal the same
    // draws to different channels.
    std::mt19937 rng(12);
    // The values sit on both sides of 0 and of the full weight 256, then go far beyond it. The
    // draw below uses % 11, the length of this table, and the alphas use % 6; a changed table
    // needs its divisor changed too.
    const int32_t specialIntensities[] = {0, 1, 255, 256, 257, 300, 5120, 100000, INT32_MAX, -1, -300};
    const uint8_t specialAlphas[] = {0, 1, 127, 128, 254, 255};
    for (int32_t mode = -1; mode <= 23; ++mode) {
        for (int round = 0; round < 12; ++round) {
            const ArgbPixel light(255, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                                  static_cast<uint8_t>(rng()));
            const int32_t ambients[] = {0, 1, 100, 153, 255, 256};
            const int32_t mixes[] = {0, 1, 128, 200, 255, 256};
            // Rounds 0 and 1 use white and black lights. The ambient index steps each round and
            // the mix index every second round, so the twelve rounds give twelve different pairs:
            // round 7 takes ambients[1] = 1 and mixes[3] = 200.
            const LightKernelParams k{round == 0 ? WhitePixel : round == 1 ? BlackPixel : light, ambients[round % 6],
                                      mixes[(round / 2) % 6]};
            // The lengths run from 700 to 711, which covers every remainder modulo 8.
            const int count = 700 + round;  // several chunks and a ragged end
            std::vector<ArgbPixel> in(count);
            std::vector<int32_t> intensities(count);
            for (int x = 0; x < count; ++x) {
                const uint32_t r = rng();
                // Every third pixel takes an edge alpha and, below, every fifth an edge intensity.
                // The strides share no factor, so both kinds of edge meet at x = 0, 15, 30 and so
                // on.
                in[x] = ArgbPixel(x % 3 == 0 ? specialAlphas[r % 6] : static_cast<uint8_t>(r >> 8),
                                  static_cast<uint8_t>(r >> 16), static_cast<uint8_t>(r >> 24),
                                  static_cast<uint8_t>(rng()));
                // An even x gives an exact grey; an odd x puts green and blue one above red. The
                // cast wraps, so red 255 then gets green and blue 0, a strong colour.
                if (x % 7 == 0)  // greys and near-greys
                    in[x].green = in[x].blue = static_cast<uint8_t>(in[x].red + (x % 2));
                intensities[x] = x % 5 == 0 ? specialIntensities[rng() % 11] : static_cast<int32_t>(rng() % 600);
            }
            // Small frames convert per pixel, large ones read the Hue table.
            ExpectSameAsPlain(mode, k, in, intensities, 100);
            // The row is still about 700 pixels long; just the stated frame size changes, to
            // 16,777,216.
            ExpectSameAsPlain(mode, k, in, intensities, int64_t{1} << 24);
        }
    }
}

TEST(ConstantLightSpans, GelSpansMatchThePlainGelBlenderInEveryMode)
{
    // Blender B: a colour per pixel, whose alpha scales the intensity written back; intensities
    // above 256 brighten the colour. Odd lengths and a row at an odd address.
    std::mt19937 rng(31);
    const int32_t specialIntensities[] = {0, 1, 255, 256, 257, 300, 5120, 65535, 65536, 100000, INT32_MAX, -1, -300};
    const uint8_t specialAlphas[] = {0, 1, 127, 128, 254, 255};
    for (int32_t mode = -1; mode <= 23; ++mode) {
        for (int round = 0; round < 6; ++round) {
            const int32_t ambients[] = {0, 1, 100, 153, 255, 256};
            const int32_t mixes[] = {0, 1, 128, 200, 255, 256};
            // The light colour stays fixed because the gel blender gets a colour for each pixel.
            // The + 1 keeps the index from going negative at mode -1: round 0 gives (0 - 1 + 1) %
            // 6 = 0. Moving with the mode, the index pairs each ambient with a different mix in
            // the next mode.
            const LightKernelParams k{ArgbPixel(255, 1, 2, 3), ambients[round], mixes[(round + mode + 1) % 6]};
            const ConstantLightSpans spans(mode, k, 1);
            const bool hsl = mode >= 17 && mode <= 20;
            // Coverage is checked both ways: the four modes 17 to 20 must be refused and the
            // others accepted. Refused modes stop here, before any call to BlendGel.
            ASSERT_EQ(spans.CoversGel(mode, k), !hsl) << mode;
            if (hsl)
                continue;
            const int count = 301 + 2 * round;
            std::vector<ArgbPixel> in(count), colours(count);
            std::vector<int32_t> intensities(count);
            for (int x = 0; x < count; ++x) {
                const uint32_t r = rng(), q = rng();
                in[x] = ArgbPixel(x % 3 == 0 ? specialAlphas[r % 6] : static_cast<uint8_t>(r >> 8),
                                  static_cast<uint8_t>(r >> 16), static_cast<uint8_t>(r >> 24),
                                  static_cast<uint8_t>(q));
                colours[x] = ArgbPixel(x % 2 == 0 ? specialAlphas[(q >> 8) % 6] : static_cast<uint8_t>(q >> 8),
                                       static_cast<uint8_t>(q >> 16), static_cast<uint8_t>(q >> 24),
                                       static_cast<uint8_t>(r));
                intensities[x] = x % 4 == 0 ? specialIntensities[rng() % 13] : static_cast<int32_t>(rng() % 600);
            }
            std::vector<ArgbPixel> plain(count, ArgbPixel(1, 2, 3, 4));
            // Gel blending rewrites the intensities in place, so the plain run and each fast run
            // need a fresh copy. Reusing one would feed already scaled weights to the next run.
            std::vector<int32_t> plainIntensities = intensities;
            GelSpanBlender(mode)(in.data(), in.data() + count, plain.data(), plainIntensities.data(), colours.data(), k);
            for (Isa isa : Isas()) {
                for (bool odd : {false, true}) {
                    OddAddressRow oddIn(in), oddOut(in.size()), oddColours(colours);
                    std::vector<ArgbPixel> out(count, ArgbPixel(5, 6, 7, 8));
                    std::vector<int32_t> scaled = intensities;
                    if (odd) {
                        spans.BlendGel(oddIn.data(), oddIn.data() + count, oddOut.data(), scaled.data(),
                                       oddColours.data(), isa);
                        // Copying the shifted output back lets both address cases share the
                        // comparisons below.
                        out = oddOut.Pixels();
                    } else {
                        spans.BlendGel(in.data(), in.data() + count, out.data(), scaled.data(), colours.data(), isa);
                    }
                    // The written-back intensities are a result as much as the pixels are. The
                    // pixel message further down prints the intensity from before scaling.
                    ASSERT_EQ(scaled, plainIntensities) << "mode " << mode << " isa " << static_cast<int>(isa);
                    for (int x = 0; x < count; ++x)
                        ASSERT_EQ(out[x], plain[x]) << "mode " << mode << " isa " << static_cast<int>(isa) << " odd "
                                                    << odd << " pixel " << x << " intensity " << intensities[x];
                }
            }
        }
    }
}

TEST(ConstantLightSpans, EveryChannelPairMatchesThePlainBlenders)
{
    // Each light value against each source value on all three channels, at full and half weight.
    std::vector<ArgbPixel> in;
    std::vector<int32_t> intensities;
    for (int s = 0; s < 256; ++s)
        for (int32_t i : {256, 128}) {
            // For s from 0 to 255, each of s, 255 - s and s ^ 0x5a takes every byte value once, so
            // each channel meets all 256 source values at both weights. For s = 0 the pixel is 0,
            // 255, 90.
            in.push_back(ArgbPixel(255, static_cast<uint8_t>(s), static_cast<uint8_t>(255 - s),
                                   static_cast<uint8_t>(s ^ 0x5a)));
            intensities.push_back(i);
        }
    for (int32_t mode = 1; mode <= 16; ++mode)
        for (int l = 0; l < 256; ++l) {
            // The light channels also run through all 256 values each, so together with the
            // sources every channel sees all 65,536 pairs. For l = 0 the light is 0, 165, 255.
            const LightKernelParams k{ArgbPixel(255, static_cast<uint8_t>(l), static_cast<uint8_t>(l ^ 0xa5),
                                                static_cast<uint8_t>(255 - l)),
                                      200, 180};
            ExpectSameAsPlain(mode, k, in, intensities, 1000);
        }
}

TEST(ConstantLightSpans, HslModesInDoublesMatchTheConversionForManyColours)
{
    // Lightness at every whole lightness and Saturation under saturated lights, over colours of every
    // kind: the double-precision pass must give the extended-precision bytes.
    std::mt19937 rng(5);
    std::vector<ArgbPixel> in;
    for (int i = 0; i < 40000; ++i) {
        const uint32_t r = rng();
        in.push_back(ArgbPixel(255, static_cast<uint8_t>(r), static_cast<uint8_t>(r >> 8), static_cast<uint8_t>(r >> 16)));
    }
    // Adding 255 wraps to one less, so e gives a grey, green one above and green one below. At the
    // ends it wraps round: v = 0 with e = 255 gives green 255.
    for (int v = 0; v < 256; ++v)  // greys, and colours one step from grey
        for (int e : {0, 1, 255}) in.push_back(ArgbPixel(255, static_cast<uint8_t>(v), static_cast<uint8_t>(v + e),
                                                         static_cast<uint8_t>(v)));
    const std::vector<int32_t> intensities(in.size(), 256);
    for (int l = 0; l < 256; l += 3) {
        const ArgbPixel light(255, static_cast<uint8_t>(l), static_cast<uint8_t>(l / 2), static_cast<uint8_t>(l));
        // Mode 20 is Lightness and mode 18, below, is Saturation.
        ExpectSameAsPlain(20, {light, 256, 256}, in, intensities, 1);
    }
    for (const ArgbPixel light : {ArgbPixel(255, 255, 160, 60), ArgbPixel(255, 0, 128, 0), ArgbPixel(255, 255, 0, 255),
                                  ArgbPixel(255, 10, 0, 0)}) {
        // HSL saturation is 1 when the smallest channel is 0 or the largest is 255. For 255, 160,
        // 60 it is (255 - 60) / (510 - 255 - 60) = 195 / 195. The check keeps an edited light from
        // dropping out of that case unnoticed.
        ASSERT_EQ(SaturationOf(light), 1);
        ExpectSameAsPlain(18, {light, 200, 180}, in, intensities, 1);
    }
}

TEST(ConstantLightSpans, HslModesInDoublesMatchTheConversionForEveryColour)
{
    // The double pass hands the few colours whose channels land next to a whole number back to the
    // conversion; sampled colours miss most of them (Saturation has four). Every colour, under the
    // one saturated-light Saturation result and at three lightnesses, on the pool.
    if (!UseAvx2())
        GTEST_SKIP() << "the double pass runs only on AVX2";
    WorkerPool pool;
    // 4096 bands of 4096 colours make all 2^24; sixteen bands in a row share one red value.
    constexpr int32_t kRow = 1 << 12;  // colours per band: one red value's share of green and blue
    const std::vector<int32_t> intensities(kRow, 256);
    struct Case {
        int32_t mode;
        ArgbPixel light;
    };
    for (const Case& c : {Case{18, ArgbPixel(255, 255, 160, 60)}, Case{20, ArgbPixel(255, 1, 0, 2)},
                          Case{20, ArgbPixel(255, 250, 6, 0)}, Case{20, ArgbPixel(255, 90, 50, 100)}}) {
        const LightKernelParams k{c.light, 256, 256};
        // The bands share this one object and the intensities, and just read them.
        const ConstantLightSpans spans(c.mode, k, 1);
        // Blend is called directly below, without the helper that skips uncovered settings, so
        // coverage has to be asserted first.
        ASSERT_TRUE(spans.CoversDirect(c.mode, k));
        // Each slot adds to its own counter, and the sum is taken after RunBandsOf returns, so the
        // counters need no lock. Counting also keeps gtest assertions out of the band callback.
        std::vector<int32_t> wrong(kMaxBandSlots, 0);
        RunBandsOf(&pool, 1 << 12, 1, [&](int32_t slot, int32_t first, int32_t end) {
            std::vector<ArgbPixel> in(kRow), plain(kRow), fast(kRow);
            for (int32_t band = first; band < end; ++band) {
                for (int32_t j = 0; j < kRow; ++j) {
                    // The band supplies the upper 12 bits and j the lower 12. Band 16 with j = 0
                    // gives 65,536, which is red 1, green 0, blue 0; the last band ends at
                    // 0xFFFFFF.
                    const int32_t rgb = band * kRow + j;
                    in[j] = ArgbPixel(255, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                      static_cast<uint8_t>(rgb));
                }
                DirectSpanBlender(c.mode)(in.data(), in.data() + kRow, plain.data(), intensities.data(), k);
                spans.Blend(true, in.data(), in.data() + kRow, fast.data(), intensities.data(), Isa::Avx2);
                for (int32_t j = 0; j < kRow; ++j)
                    wrong[slot] += fast[j] != plain[j];
            }
        });
        int32_t total = 0;
        for (int32_t n : wrong) total += n;
        EXPECT_EQ(total, 0) << "mode " << c.mode << " light " << int{c.light.red} << "," << int{c.light.green} << ","
                            << int{c.light.blue};
    }
}

TEST(ConstantLightSpans, CoverOnlyTheSettingsTheyWereMadeFor)
{
    const LightKernelParams k{ArgbPixel(255, 10, 20, 30), 128, 200};
    const ConstantLightSpans spans(12, k, 1000);
    EXPECT_TRUE(spans.CoversDirect(12, k));
    EXPECT_TRUE(spans.CoversAmbient(12, k));
    // Each refusal here and below changes one setting alone: the mode, then green, the ambient or
    // the mix by a single step. A setting left out of the comparison would make its line fail.
    EXPECT_FALSE(spans.CoversDirect(3, k));
    EXPECT_FALSE(spans.CoversDirect(12, {ArgbPixel(255, 10, 21, 30), 128, 200}));
    // Blender C does not read the ambient or the mix; A does.
    EXPECT_TRUE(spans.CoversDirect(12, {ArgbPixel(255, 10, 20, 30), 256, 256}));
    EXPECT_FALSE(spans.CoversAmbient(12, {ArgbPixel(255, 10, 20, 30), 127, 200}));
    EXPECT_FALSE(spans.CoversAmbient(12, {ArgbPixel(255, 10, 20, 30), 128, 199}));
    // An ambient above full or a negative mix is left to the plain loops.
    const LightKernelParams bright{ArgbPixel(255, 10, 20, 30), 300, 200};
    // The spans are made for the very settings they are asked about, so the refusal can come just
    // from the value being out of range, not from a mismatch.
    EXPECT_FALSE(ConstantLightSpans(12, bright, 1000).CoversAmbient(12, bright));
    const LightKernelParams negative{ArgbPixel(255, 10, 20, 30), 128, -5};
    EXPECT_FALSE(ConstantLightSpans(12, negative, 1000).CoversAmbient(12, negative));
}

TEST(ConstantLightSpans, DimmedRowsEqualTheRowRoutines)
{
    std::mt19937 rng(7);
    std::vector<ArgbPixel> in(333);
    for (auto& p : in) p = ArgbPixel(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                                     static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
    for (int32_t k : {-5, 0, 1, 100, 153, 255, 256, 300}) {
        std::vector<ArgbPixel> plain(in.size());
        // The two routines take their rows in opposite orders: destination first for the black
        // row, source first for the scaled one. Zero has its own routine; negative factors and
        // those above 256 go through ScaleRowColor.
        if (k == 0)
            CopyAlphaToBlackRow(plain.data(), in.data(), static_cast<int>(in.size()));
        else
            ScaleRowColor(in.data(), plain.data(), static_cast<int>(in.size()), k);
        for (Isa isa : Isas()) {
            std::vector<ArgbPixel> fast(in.size(), ArgbPixel(1, 2, 3, 4));
            DimRowColourWith(isa, in.data(), fast.data(), static_cast<int32_t>(in.size()), k);
            ASSERT_EQ(fast, plain) << k;
            OddAddressRow oddIn(in), oddOut(in.size());
            DimRowColourWith(isa, oddIn.data(), oddOut.data(), static_cast<int32_t>(in.size()), k);
            ASSERT_EQ(oddOut.Pixels(), plain) << k << " at an odd address";
        }
    }
}

TEST(ConstantLightSpans, HandWorkedAdd)
{
    // C: source 200, light 200, weight 128: min(200 + 100, 255) = 255. A with ambient 128 and mix 256:
    // d = 100, min(100 + 100, 255) = 200.
    const LightKernelParams k{ArgbPixel(255, 200, 200, 200), 128, 256};
    // The expected bytes below are constants worked by hand, so an error common to the plain and
    // fast blenders would still show here.
    const ConstantLightSpans spans(12, k, 1);
    const ArgbPixel s(255, 200, 0, 60);
    const int32_t i = 128;
    for (Isa isa : Isas()) {
        ArgbPixel out;
        spans.Blend(true, &s, &s + 1, &out, &i, isa);
        // Green is 0 + 100 = 100 and blue is 60 + 100 = 160.
        EXPECT_EQ(out, ArgbPixel(255, 255, 100, 160));
        spans.Blend(false, &s, &s + 1, &out, &i, isa);
        // The source is halved by the ambient before the 100 is added: green 0 + 100 = 100, blue
        // 30 + 100 = 130.
        EXPECT_EQ(out, ArgbPixel(255, 200, 100, 130));
    }
}

}  // namespace
