// The band light's gel column and gel rows against the gel sampler they stand in for, byte for
// byte: every row position of small gels at column positions in, at and past each edge, in both
// sample modes; the rows on both instruction sets.
#include "effect/gel_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

#include "effect/light_math.h"
#include "effect/light_renderer.h"
#include "image/cpu_features.h"
#include "light_test_support.h"
#include "support/odd_address_row.h"

namespace {

// Each pixel draws its four channels from one generator, and about a quarter of the pixels get
// alpha 255. The calls to rng() are arguments of a single constructor call, so C++ leaves their
// order open and another compiler may fill the gel differently. The tests compare with the sampler
// on the same gel and hold no fixed colours, so that does no harm.
void FillRandom(TestImage& gel, uint32_t seed)
{
    std::mt19937 rng(seed);
    for (ArgbPixel& p : gel.pixels)
        p = ArgbPixel(static_cast<uint8_t>(rng() % 4 == 0 ? 255 : rng()), static_cast<uint8_t>(rng()),
                      static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
}

// A GelColumn is built for one column position and then asked for any row position. The sampler
// takes both at once, row first, so column.Sample(y) has to match sampler.Sample(y, x).
TEST(GelColumn, EverySampleEqualsTheSampler)
{
    struct Size {
        int w, h;
        bool bottomUp;
    };
    for (const Size size : {Size{1, 1, false}, Size{3, 2, true}, Size{4, 7, false}}) {
        TestImage gel(size.w, size.h, ClearPixel, size.bottomUp);
        FillRandom(gel, static_cast<uint32_t>(size.w * 10 + size.h));
        // Positions are 24.8 fixed point, 256 to a pixel. For the gel 3 wide, w256 is 768 and the
        // last column starts at 512.
        const int32_t w256 = size.w * 256;
        for (SampleMode mode : {SampleMode::Bilinear, SampleMode::Nearest}) {
            const GelSampler sampler(&gel.world, 0, mode);
            for (int32_t x : {-600, -256, -255, -128, -1, 0, 1, 128, 255, 256, w256 - 256, w256 - 56, w256 - 1, w256,
                              w256 + 10}) {
                const GelColumn column(sampler, x);
                // Steps through every 1/256 pixel from three pixels above the gel to three below
                // it. For the gel 7 high that is -768 to 2560, or 3329 positions, so every
                // fraction between two rows is met.
                for (int32_t y = -3 * 256; y <= (size.h + 3) * 256; ++y)
                    ASSERT_EQ(column.Sample(y), sampler.Sample(y, x))
                        << size.w << "x" << size.h << " mode " << static_cast<int>(mode) << " x " << x << " y " << y;
            }
        }
    }
}

// With no pixel to read, the column must raise its empty flag and answer with the clear pixel.
TEST(GelColumn, AGelWithoutPixelsGivesClear)
{
    TQXWorld empty;
    const GelSampler sampler(&empty, 0, SampleMode::Bilinear);
    const GelColumn column(sampler, 0);
    EXPECT_TRUE(column.empty);
    EXPECT_EQ(column.Sample(0), ClearPixel);
}

// The row loops against the sampler at (gelCenterY + the offset of across, x).
TEST(GelRows, RowsEqualTheSamplerOnBothInstructionSets)
{
    TestImage gel(9, 61, ClearPixel, true);
    FillRandom(gel, 4);
    std::mt19937 rng(8);
    // Half of the gel's size in 24.8: 61 x 256 / 2 = 7808 is row position 30.5, and 9 x 256 / 2 =
    // 1152 is column position 4.5.
    const int32_t centreY = 61 * 128, centreX = 9 * 128;
    for (SampleMode mode : {SampleMode::Bilinear, SampleMode::Nearest}) {
        const GelSampler sampler(&gel.world, 0, mode);
        const GelColumn column(sampler, centreX);
        // Narrow and tall scales, and one past the 32-bit loop's reach (gelScale >> 4 >= 2^23).
        for (int32_t gelScale : {65536, 88473, 3 << 20, 1 << 27, INT32_MAX}) {
            // rowAcross also selects the column pattern below: 0 gives steps of 97, -5000 steps of
            // -293, and the other two random values from -200000 to 199999.
            for (int32_t rowAcross : {0, -5000, 123456, -300000}) {
                // The rows run over pixels 3 to 200, which is 198 = 24 x 8 + 6, so the range
                // neither starts at 0 nor ends on a whole group of eight 32-bit values, the width
                // of an AVX2 register.
                const int count = 203;
                std::vector<int32_t> columnSin(count);
                // Scattered rows (the gathers), and a band's steady steps across the row (the
                // windows of neighbouring rows), both ways round.
                for (int x = 0; x < count; ++x)
                    columnSin[x] = rowAcross == 0 ? 97 * (x - 100) : rowAcross == -5000 ? -293 * (x - 100)
                                                                      : static_cast<int32_t>(rng() % 400000) - 200000;
                // The second argument bounds the size of the column values. The steady patterns
                // stay well inside it: 293 x 102 = 29886 is their largest.
                ASSERT_TRUE(GelRowsFit(rowAcross, 200000));
                std::vector<ArgbPixel> colours(count);
                std::vector<int32_t> lit(count), expectedLit(count);
                for (int x = 0; x < count; ++x) {
                    lit[x] = static_cast<int32_t>(rng() % 65535) - 32767;
                    const int64_t across = int64_t{rowAcross} - columnSin[x];
                    auto at = [&](int64_t a) {
                        // At gelScale 65536 the factor is 4096 / 4096, so the offset passes
                        // unchanged. The shift rounds down, also below zero: at 88473 the factor
                        // is 5529, and an offset of -1 gives -5529 >> 12 = -2. The product needs
                        // 64 bits, and at the largest scale even the shifted result can leave the
                        // 32-bit range, hence the clamp.
                        const int64_t y = centreY + ((a * (gelScale >> 4)) >> 12);
                        return sampler.Sample(static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)),
                                              centreX);
                    };
                    // The colour follows the signed offset, while the luma below takes its
                    // absolute value and so is mirrored about the centre. At scale 65536 an offset
                    // of -5000 reads the colour at 7808 - 5000 = 2808 but the luma at 12808.
                    colours[x] = at(across);
                    expectedLit[x] = static_cast<int32_t>((int64_t{GelLuma(at(std::llabs(across)))} * lit[x]) >> 16);
                }
                for (bool avx2 : {false, true}) {
                    if (avx2 && !UseAvx2())
                        continue;
                    OddAddressRow row(count);
                    GelColourRow(avx2, column, columnSin.data(), rowAcross, gelScale, centreY, row.data(), 3, count - 2);
                    // LumaGelRow scales the intensities in place, so each instruction set needs
                    // its own copy. Reusing one would scale it twice.
                    std::vector<int32_t> values = lit;
                    LumaGelRow(avx2, column, columnSin.data(), rowAcross, gelScale, centreY, values.data(), 3,
                               count - 2);
                    const std::vector<ArgbPixel> got = row.Pixels();
                    for (int x = 3; x < count - 2; ++x) {
                        ASSERT_EQ(got[x], colours[x]) << "avx2 " << avx2 << " scale " << gelScale << " x " << x;
                        ASSERT_EQ(values[x], expectedLit[x]) << "avx2 " << avx2 << " scale " << gelScale << " x " << x;
                    }
                    // The end of the range is exclusive: entry 2 just before it and entry count -
                    // 2 just after it must keep their input values.
                    EXPECT_EQ(values[2], lit[2]);
                    EXPECT_EQ(values[count - 2], lit[count - 2]);
                }
            }
        }
    }
}

TEST(GelRows, LumaTableRowsEqualTheSamplerInsideTheBand)
{
    // The factors by offset (both ways of making them) and the rows read from them, for rows whose
    // intensities are 0 past the table, as the band's are beyond its outer edge.
    TestImage gel(6, 45, ClearPixel, false);
    FillRandom(gel, 12);
    std::mt19937 rng(13);
    // 3 x 128 + 77 = 461 lies 205/256 of the way into column 1, so the bilinear sampler has to mix
    // two columns.
    const int32_t centreY = 45 * 128, centreX = 3 * 128 + 77;
    const GelSampler sampler(&gel.world, 0, SampleMode::Bilinear);
    const GelColumn column(sampler, centreX);
    for (int32_t gelScale : {65536, 150000, 1 << 27}) {
        const int32_t last = 6001;  // past the gel's bottom at these scales, and an odd count
        for (bool avx2 : {false, true}) {
            if (avx2 && !UseAvx2())
                continue;
            // The table holds one luma factor for each offset k from the centre, 0 to last, plus a
            // zero entry after them. Its entries are checked first, so a later row mismatch points
            // at the lookup and not at the factors.
            const LumaByOffset table(avx2, column, centreY, last);
            for (int32_t k = 0; k <= last; ++k)
                ASSERT_EQ(table.luma[k], GelLuma(sampler.Sample(centreY + k, centreX))) << avx2 << " offset " << k;
            EXPECT_EQ(table.luma[last + 1], 0);
            const int count = 157;
            std::vector<int32_t> columnSin(count), lit(count), expected(count);
            for (int x = 0; x < count; ++x) {
                columnSin[x] = x % 2 ? 61 * (x - 80) : static_cast<int32_t>(rng() % 40000) - 20000;
                const int64_t a = std::llabs(int64_t{columnSin[x]});
                const int64_t g = (a * (gelScale >> 4)) >> 12;
                // Offsets beyond the table get intensity 0, so the product is 0 whatever factor
                // the row reads there. At scale 1 << 27 the offset grows 2048-fold, so a column
                // value of 3 already gives 6144, past 6001.
                lit[x] = g > last ? 0 : static_cast<int32_t>(rng() % 65535) - 32767;
                expected[x] = static_cast<int32_t>(
                    (int64_t{GelLuma(sampler.Sample(static_cast<int32_t>(std::min<int64_t>(centreY + g, INT32_MAX)),
                                                    centreX))} * lit[x]) >> 16);
            }
            std::vector<int32_t> values = lit;
            LumaGelTableRow(avx2, table, columnSin.data(), 0, gelScale, values.data(), 1, count);
            EXPECT_EQ(values[0], lit[0]);
            for (int x = 1; x < count; ++x)
                ASSERT_EQ(values[x], expected[x]) << avx2 << " scale " << gelScale << " x " << x;
        }
    }
}

// LumaMatteRow reads the intensity as unsigned, unlike the gel rows above. At a luma of 256, an
// intensity of -300 counts as 4294966996 and gives 16777214, where a signed product would give -2.
TEST(GelRows, LumaMatteRowsKeepTheLow32BitsOfTheUnsignedProduct)
{
    std::mt19937 rng(14);
    const int32_t special[] = {0, 1, 256, 65793, 65794, INT32_MAX, -1, INT32_MIN, -300};
    for (int n : {1, 8, 23}) {
        std::vector<ArgbPixel> matte(n);
        std::vector<int32_t> lit(n), expected(n);
        for (int x = 0; x < n; ++x) {
            matte[x] = ArgbPixel(static_cast<uint8_t>(x % 3 == 0 ? 255 : rng()), static_cast<uint8_t>(rng()),
                                 static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
            // Even pixels take the extreme and negative values, odd ones ordinary intensities from
            // 0 to 99999, so both kinds sit side by side in a row.
            lit[x] = x % 2 == 0 ? special[rng() % 9] : static_cast<int32_t>(rng() % 100000);
            expected[x] = static_cast<int32_t>(
                static_cast<uint32_t>((uint64_t{GelLuma(matte[x])} * static_cast<uint32_t>(lit[x])) >> 16));
        }
        for (bool avx2 : {false, true}) {
            if (avx2 && !UseAvx2())
                continue;
            OddAddressRow row(matte);
            std::vector<int32_t> values = lit;
            LumaMatteRow(avx2, row.data(), values.data(), n);
            EXPECT_EQ(values, expected) << avx2 << " " << n;
        }
    }
}

}  // namespace
