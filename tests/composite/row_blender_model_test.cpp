// The six row blenders against a model written from the blender template: per member, which modes
// get a kernel step, which fall back to Normal, and where the weight step runs. The integer kernels
// are re-derived here from their formulas (64-bit, C++ truncating division); the HSL modes take the
// pixel kernels of the kernel table, so for them the test pins the row template only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "composite/apply_kernels.h"
#include "composite/row_blenders.h"

namespace {

enum class Member { Rows, Weighted, PerPixel, Selected, SelectedWeighted, SelectedPerPixel };

// Works on one colour channel, layer l and base b, both 0 to 255. The caller narrows the result to
// a byte, so a new case must end in that range.
int64_t ModelChannel(int mode, int64_t l, int64_t b)
{
    auto mid = [](int64_t v) { return std::llabs(v - 128); };
    switch (mode) {
        case 1:
            return std::max(l, b);
        case 2:
            return std::min(l, b);
        case 3:
            // The shift divides by 256, not 255, so white on white gives 65025 >> 8 = 254.
            return (l * b) >> 8;
        case 4:
            return 255 - (((255 - l) * (255 - b) * 32897) >> 23);
        case 5:
            return std::llabs(l - b);
        case 8:
            return std::min<int64_t>((l * b) >> 6, 255);
        case 9:
            // One bit less of shift than in mode 4 doubles the quotient, up to 510, so it is
            // capped before the subtraction to keep the result from falling below 0.
            return 255 - std::min<int64_t>(((255 - l) * (255 - b) * 32897) >> 22, 255);
        case 10:
            return std::min<int64_t>(std::llabs(2 * (b - l)), 255);
        case 11:
            return std::min<int64_t>(std::llabs(4 * (b - l)), 255);
        case 12:
            return std::min<int64_t>(l + b, 255);
        case 13:
            return (l - b) & 255;
        case 14:
            return b < 128 ? (b * l) >> 7 : 255 - (((255 - b) * (255 - l)) >> 7);
        case 15:
            // l = 128 leaves the base as it is. The shift floors negative products: l = 0 with b =
            // 128 gives -2080768 >> 15 = -64 and a result of 64, where a truncating division would
            // give 65.
            return b + (((l - 128) * (255 - b) * b) >> 15);
        case 16: {
            const int64_t m = (l * b) >> 8, s = 255 - (((255 - b) * (255 - l) * 32897) >> 23);
            // The halves meet at l = 128, which returns b. The divisors differ because 128 - l
            // reaches 128 while l - 128 stops at 127, so l = 0 gives exactly m and l = 255 exactly
            // s.
            return l <= 128 ? b + ((m - b) * (128 - l)) / 128 : b + ((l - 128) * (s - b)) / 127;
        }
        case 23:
            // A tie keeps the layer: 127 and 129 both lie 1 from the middle, so l is returned.
            // Mode 27 breaks ties the same way.
            return mid(b) < mid(l) ? b : l;
        case 26:
            return std::max<int64_t>(l - b, 0);
        case 27:
            return mid(b) > mid(l) ? b : l;
    }
    ADD_FAILURE() << "no channel model for mode " << mode;
    return l;
}

// The weights add up to 256 and the sum is not shifted down, so luma runs from 0 to 65280 and
// differences below one grey level still decide a comparison.
int64_t ModelLuma(const ArgbPixel& p) { return 77 * p.red + 150 * p.green + 29 * p.blue; }

// The kernel step of one mode on one pixel.
ArgbPixel ModelKernel(int mode, ArgbPixel l, const ArgbPixel& b)
{
    // Takes the winner whole, alpha included. The comparisons passed in are strict, so equal luma
    // keeps the layer.
    auto byPixel = [&](bool baseWins) { return baseWins ? b : l; };
    switch (mode) {
        case 6:
            return byPixel(ModelLuma(b) > ModelLuma(l));
        case 7:
            return byPixel(ModelLuma(b) < ModelLuma(l));
        case 24:
            return byPixel(std::llabs(ModelLuma(b) - 128) > std::llabs(ModelLuma(l) - 128));
        case 28:
            return byPixel(std::llabs(ModelLuma(b) - 128) < std::llabs(ModelLuma(l) - 128));
        case 17:
        case 18:
        case 19:
        case 20:
            KernelRowFor(mode)(&l, &b, 1);
            return l;
    }
    l.red = static_cast<uint8_t>(ModelChannel(mode, l.red, b.red));
    l.green = static_cast<uint8_t>(ModelChannel(mode, l.green, b.green));
    l.blue = static_cast<uint8_t>(ModelChannel(mode, l.blue, b.blue));
    return l;
}

// Weight 256 gives l and 0 gives the colour of b; alpha stays that of l. The shift floors: l = 0,
// b = 255, w = 1 gives 255 + (-255 >> 8) = 254.
ArgbPixel Lerp(ArgbPixel l, const ArgbPixel& b, int64_t w)
{
    l.red = static_cast<uint8_t>(b.red + (((l.red - b.red) * w) >> 8));
    l.green = static_cast<uint8_t>(b.green + (((l.green - b.green) * w) >> 8));
    l.blue = static_cast<uint8_t>(b.blue + (((l.blue - b.blue) * w) >> 8));
    return l;
}

// d is three times the weight, so at 256 the sum is 1024b - 768l, which is 4b - 3l after the
// shift: b = 100 and l = 90 give 33280 >> 8 = 130. The clamp tests the unshifted sum, where 65280
// is 255 x 256.
uint8_t ExtrapolateByte(int64_t l, int64_t b, int64_t d)
{
    const int64_t s = (256 + d) * b - d * l;
    return static_cast<uint8_t>(s >= 65280 ? 255 : (s <= 0 ? 0 : s >> 8));
}

// Modes with a kernel step in all six members. Mode 26 has one only in Rows and Weighted, and mode
// 25 has its formula only in Weighted, so ModelPixel names those two itself.
bool CommonKernel(int m) { return (m >= 1 && m <= 20) || m == 23 || m == 24 || m == 27 || m == 28; }

ArgbPixel ModelPixel(Member member, int mode, const ArgbPixel& l, const ArgbPixel& b, int w, uint8_t select)
{
    const bool selected = member == Member::Selected || member == Member::SelectedWeighted ||
                          member == Member::SelectedPerPixel;
    // Decided before any blending, so a skipped pixel keeps its alpha too. A nonzero byte selects
    // fully, whatever its value.
    if (selected && select == 0) return l;
    switch (member) {
        case Member::Rows:
            return CommonKernel(mode) || mode == 26 ? ModelKernel(mode, l, b) : l;
        case Member::Selected:
            return CommonKernel(mode) ? ModelKernel(mode, l, b) : l;
        case Member::Weighted:
            // Full weight is the plain blend. Mode 25 has to stay out because its weight sets the
            // amount of extrapolation; mode 26 gives the same result by either path. The last
            // argument is ignored, as Rows does not look at select bytes.
            if (w == 256 && mode != 25 && mode != 26) return ModelPixel(Member::Rows, mode, l, b, w, 1);
            if (mode == 25) {
                const int64_t d = 3 * w;
                return ArgbPixel(ExtrapolateByte(l.alpha, b.alpha, d), ExtrapolateByte(l.red, b.red, d),
                                 ExtrapolateByte(l.green, b.green, d), ExtrapolateByte(l.blue, b.blue, d));
            }
            if (CommonKernel(mode) || mode == 26) {
                const ArgbPixel k = ModelKernel(mode, l, b);
                // At 256 Lerp would return k as well. Below that the colour moves toward the base,
                // while alpha stays as the kernel left it.
                return w < 256 ? Lerp(k, b, w) : k;
            }
            return Lerp(l, b, w);
        case Member::SelectedWeighted:
            // Below full weight this member follows the per-pixel rules, so modes 25 and 26 mix
            // like Normal here, unlike in Weighted.
            if (w == 256) return ModelPixel(Member::Selected, mode, l, b, w, select);
            [[fallthrough]];
        case Member::PerPixel:
        case Member::SelectedPerPixel:
            if (CommonKernel(mode)) {
                const ArgbPixel k = ModelKernel(mode, l, b);
                return w < 256 ? Lerp(k, b, w) : k;
            }
            return Lerp(l, b, w);
    }
    return l;
}

// Channel values biased toward the ends and the mid-point, where the kernels branch.
uint8_t Biased(std::mt19937& rng)
{
    // One draw serves every purpose: r % 3 chooses between edge and free value, the bits from 8 up
    // pick the edge, and bits 16 to 23 are the free byte. The 7 below must match the length of
    // this table.
    static const uint8_t kEdges[] = {0, 1, 127, 128, 129, 254, 255};
    const uint32_t r = rng();
    return r % 3 == 0 ? kEdges[(r >> 8) % 7] : static_cast<uint8_t>(r >> 16);
}

}  // namespace

TEST(RowBlenderModel, EveryMemberModeAndWeightMatchesTheTemplate)
{
    std::mt19937 rng(20261226);
    const int n = 97;
    std::vector<ArgbPixel> base(n), layer(n);
    std::vector<int32_t> weights(n);
    std::vector<uint8_t> select(n);
    const int32_t kWeights[] = {0, 256, 1, 100, 128, 255, 256, 0, 64, 200};
    for (auto& p : base) p = ArgbPixel(Biased(rng), Biased(rng), Biased(rng), Biased(rng));
    for (auto& p : layer) p = ArgbPixel(Biased(rng), Biased(rng), Biased(rng), Biased(rng));
    for (int i = 0; i < n; ++i) {
        // Weights repeat every 10 pixels and select bytes every 4, so the pair repeats every 20,
        // and 97 pixels hold each pair that occurs at least four times.
        weights[i] = kWeights[i % 10];
        select[i] = static_cast<uint8_t>(i % 4 == 0 ? 0 : (i % 4 == 1 ? 1 : (i % 4 == 2 ? 7 : 255)));
    }
    const Member members[] = {Member::Rows,     Member::Weighted,         Member::PerPixel,
                              Member::Selected, Member::SelectedWeighted, Member::SelectedPerPixel};
    for (Member member : members) {
        for (int mode = -1; mode <= 29; ++mode) {
            if (member == Member::Rows && mode == 25) continue;  // no caller passes it; left open
            for (int32_t w : {0, 1, 128, 255, 256}) {
                std::vector<ArgbPixel> got = layer;
                switch (member) {
                    case Member::Rows:
                        BlendRows(base.data(), got.data(), n, mode);
                        break;
                    case Member::Weighted:
                        BlendRowsWeighted(base.data(), got.data(), n, w, mode);
                        break;
                    case Member::PerPixel:
                        BlendRowsPerPixelWeights(base.data(), got.data(), n, weights.data(), mode);
                        break;
                    case Member::Selected:
                        BlendRowsSelected(base.data(), got.data(), n, mode, select.data());
                        break;
                    case Member::SelectedWeighted:
                        BlendRowsSelectedWeighted(base.data(), got.data(), n, w, mode, select.data());
                        break;
                    case Member::SelectedPerPixel:
                        BlendRowsSelectedPerPixelWeights(base.data(), got.data(), n, weights.data(), mode,
                                                         select.data());
                        break;
                }
                const bool perPixel = member == Member::PerPixel || member == Member::SelectedPerPixel;
                for (int i = 0; i < n; ++i) {
                    const ArgbPixel want =
                        ModelPixel(member, mode, layer[i], base[i], perPixel ? weights[i] : w, select[i]);
                    ASSERT_EQ(got[i], want)
                        << "member " << static_cast<int>(member) << " mode " << mode << " weight "
                        << (perPixel ? weights[i] : w) << " pixel " << i << ": layer " << int(layer[i].alpha)
                        << "," << int(layer[i].red) << "," << int(layer[i].green) << "," << int(layer[i].blue)
                        << " base " << int(base[i].alpha) << "," << int(base[i].red) << ","
                        << int(base[i].green) << "," << int(base[i].blue) << " got " << int(got[i].alpha)
                        << "," << int(got[i].red) << "," << int(got[i].green) << "," << int(got[i].blue);
                }
            }
        }
    }
}

TEST(RowBlenderModel, NonPositiveCountTouchesNothing)
{
    ArgbPixel base[1] = {ArgbPixel(1, 2, 3, 4)};
    ArgbPixel layer[1] = {ArgbPixel(9, 8, 7, 6)};
    // Weight 0 would pull the layer to the base colour and select byte 1 lets the pixel through,
    // so a single stray pass of a loop shows in the layer. The layer is not reset between calls,
    // so one check at the end serves them all.
    const int32_t w[1] = {0};
    const uint8_t s[1] = {1};
    for (int mode : {0, 3, 6, 17, 25, 26}) {
        for (int count : {0, -5}) {
            BlendRows(base, layer, count, mode);
            BlendRowsWeighted(base, layer, count, 100, mode);
            BlendRowsPerPixelWeights(base, layer, count, w, mode);
            BlendRowsSelected(base, layer, count, mode, s);
            BlendRowsSelectedWeighted(base, layer, count, 100, mode, s);
            BlendRowsSelectedPerPixelWeights(base, layer, count, w, mode, s);
        }
    }
    EXPECT_EQ(layer[0], ArgbPixel(9, 8, 7, 6));
}
