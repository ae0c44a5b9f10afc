// Hard and soft rows of the channel kinds: one level per pixel, compared with the mask's levels.
// Kind and variant are settled once per row; each (level, variant) pair has its own loop.
#include <algorithm>
#include <cmath>

#include "composite/hsl_color.h"
#include "image/cpu_features.h"
#include "image/pixel_math.h"
#include "select/mask_internal.h"
#include "select/mask_row_loops.h"
#include "select/selection_math.h"
#include "select/selectrix_mask.h"

using namespace selectrix_detail;

namespace {

// 17/12 and 17/24 rounded to single precision, each a little below the fraction: half a turn gives
// 254, not 255.
constexpr double kC12 = static_cast<double>(1.41666663f);
// ChromaDiffLevel scales hue distance by this, so half a turn (180) adds just under 127.5, the
// same weight its saturation term gets for a difference of 1.
constexpr double kC24 = static_cast<double>(0.70833331f);

// The channels are widened to int32_t before comparing, so LightLevel can add the largest and
// smallest without wrapping: 255 + 255 is 510, halved to 255.
int32_t MaxOf(const ArgbPixel& p) { return std::max({int32_t{p.red}, int32_t{p.green}, int32_t{p.blue}}); }
int32_t MinOf(const ArgbPixel& p) { return std::min({int32_t{p.red}, int32_t{p.green}, int32_t{p.blue}}); }

// Per-pixel levels. Each is a small function object so that the row loops inline them.
struct LumaFullLevel
{  // hard rows compare the unshifted sum
    // These values are on a larger scale than the other levels, so they may only be compared with
    // lowLevel256 and highLevel256, as ComputeHardRow does.
    int32_t operator()(const ArgbPixel& p) const { return Luma(p); }
};
struct LumaShiftedLevel
{
    // The soft rows use this reduced level because the thresholds in Ramp are on that scale;
    // mixing it with the 256-scaled limits, or LumaFullLevel with a Ramp, would compare different
    // units.
    int32_t operator()(const ArgbPixel& p) const { return LumaLevel(p); }
};
struct RedLevel
{
    int32_t operator()(const ArgbPixel& p) const { return p.red; }
};
struct GreenLevel
{
    int32_t operator()(const ArgbPixel& p) const { return p.green; }
};
struct BlueLevel
{
    int32_t operator()(const ArgbPixel& p) const { return p.blue; }
};
struct AlphaLevel
{
    int32_t operator()(const ArgbPixel& p) const { return p.alpha; }
};
struct SatLevel
{
    int32_t operator()(const ArgbPixel& p) const { return SaturationLevel(&p); }
};
struct LightLevel
{
    // The shift rounds down: channels with maximum 200 and minimum 101 give 150.
    int32_t operator()(const ArgbPixel& p) const { return (MaxOf(p) + MinOf(p)) >> 1; }
};
// Wraps a member function as a level, so the distance kinds can use the same loops as the plain
// channels. It holds a bare pointer to the mask, which must outlive the row call; the compute
// methods pass this.
struct MaskLevel
{  // the colour-distance levels read the mask's reference colour
    const SelectrixMask* mask;
    int32_t (SelectrixMask::*fn)(const ArgbPixel*) const;
    int32_t operator()(const ArgbPixel& p) const { return (mask->*fn)(&p); }
};

// V is a template argument, so the choice of test is made at compile time and the loop holds just
// one comparison. Both limits are inclusive: with lo 50 and hi 100, a level of 100 is within and
// 101 is above. The one-sided variants ignore lo. If lo exceeds hi, kWithin writes 0 everywhere
// and kOutside writes 1 everywhere.
template <int V, class Level>
void HardLoop(const ArgbPixel* row, uint8_t* out, int32_t n, int32_t lo, int32_t hi, Level level)
{
    for (int32_t x = 0; x < n; ++x) {
        const int32_t v = level(row[x]);
        if constexpr (V == kAbove)
            out[x] = v > hi ? 1 : 0;
        else if constexpr (V == kAtOrBelow)
            out[x] = v <= hi ? 1 : 0;
        else if constexpr (V == kWithin)
            out[x] = (v >= lo && v <= hi) ? 1 : 0;
        else
            out[x] = (v >= lo && v <= hi) ? 0 : 1;
    }
}

// Turns the run-time variant into the template argument of HardLoop. A new variant needs a case
// here, in SoftByVariant and in both row functions' hue branches, and a branch in HardLoop and
// SoftWeight, whose final else treats anything unknown as kOutside.
template <class Level>
void HardByVariant(int32_t variant, const ArgbPixel* row, uint8_t* out, int32_t n, int32_t lo, int32_t hi,
                   Level level)
{
    switch (variant) {
        case kAbove:
            HardLoop<kAbove>(row, out, n, lo, hi, level);
            break;
        case kAtOrBelow:
            HardLoop<kAtOrBelow>(row, out, n, lo, hi, level);
            break;
        case kWithin:
            HardLoop<kWithin>(row, out, n, lo, hi, level);
            break;
        case kOutside:
            HardLoop<kOutside>(row, out, n, lo, hi, level);
            break;
        default:
            break;  // no such variant: row unchanged
    }
}

// The mask's thresholds, copied out once per row.
struct Ramp
{
    // Every Ramp is filled by position and all fields have the same type, so reordering them
    // without changing each initialiser would swap thresholds with no compile error.
    int32_t low, high, mid, soft, highPlusSoft, highMinusSoft, lowPlusSoft, lowMinusSoft;
};

// Returns a weight from 0 (not selected) to 256 (fully selected), with a linear ramp whose
// division truncates. The derived limits must agree with high, low and soft: with softness 0 they
// have to equal the plain limits, because that is what makes the early returns catch every level
// before the division.
template <int V>
inline int32_t SoftWeight(const Ramp& r, int32_t v)
{
    // The divisor is reached only with softness above 0; with 0 each ramp is a plain test.
    if constexpr (V == kAbove) {
        // With high 100, soft 20 and highPlusSoft 120, level 100 gives 0, 110 gives 10 * 256 / 20
        // = 128, and 120 reaches 256 through the ramp itself, so there is no jump where the early
        // return takes over.
        if (v > r.highPlusSoft) return 256;
        if (v <= r.high) return 0;
        return ((v - r.high) * 256) / r.soft;
    } else if constexpr (V == kAtOrBelow) {
        // The ramp lies below the high level: with high 100, soft 20 and highMinusSoft 80, level
        // 80 gives 256, 90 gives 128 and 100 gives 0.
        if (v <= r.highMinusSoft) return 256;
        if (v > r.high) return 0;
        return ((r.high - v) * 256) / r.soft;
    } else if constexpr (V == kWithin) {
        if (v > r.high || v < r.low) return 0;
        // When the band is narrower than two ramps, this plateau is empty and the weight never
        // reaches 256. With low 50, high 70, mid 60 and soft 20, the limits become 70 and 50, and
        // level 60 peaks at (70 - 60) * 256 / 20 = 128.
        if (v >= r.lowPlusSoft && v <= r.highMinusSoft) return 256;
        // The middle decides which edge a level is measured from; below it the weight rises from
        // low, from it on the weight falls towards high.
        if (v < r.mid) return ((v - r.low) * 256) / r.soft;
        return ((r.high - v) * 256) / r.soft;
    } else {
        if (v >= r.low && v <= r.high) return 0;
        // The ramps lie outside the band: with low 50, soft 20 and lowMinusSoft 30, level 40 gives
        // (50 - 40) * 256 / 20 = 128 and level 30 or less gives 256.
        if (v <= r.lowMinusSoft) return 256;
        if (v >= r.highPlusSoft) return 256;
        if (v < r.mid) return ((r.low - v) * 256) / r.soft;
        return ((v - r.high) * 256) / r.soft;
    }
}

template <int V, class Level>
void SoftLoop(const Ramp& r, const ArgbPixel* row, int32_t* out, int32_t n, Level level)
{
    for (int32_t x = 0; x < n; ++x) out[x] = SoftWeight<V>(r, level(row[x]));
}

// As in the hard rows, the variant is settled before the loop starts, and an unknown one leaves
// the row as it was.
template <class Level>
void SoftByVariant(int32_t variant, const Ramp& r, const ArgbPixel* row, int32_t* out, int32_t n, Level level)
{
    switch (variant) {
        case kAbove:
            SoftLoop<kAbove>(r, row, out, n, level);
            break;
        case kAtOrBelow:
            SoftLoop<kAtOrBelow>(r, row, out, n, level);
            break;
        case kWithin:
            SoftLoop<kWithin>(r, row, out, n, level);
            break;
        case kOutside:
            SoftLoop<kOutside>(r, row, out, n, level);
            break;
        default:
            break;
    }
}

// The angle from the low level upward, 0..359 (a remainder rather than adding 360 in a loop).
inline int32_t HueFromLow(int32_t hue, int32_t lowLevel)
{
    // The remainder keeps the sign of the difference, hence the correction below. Hue 10 from low
    // level 350 gives -340, then 20; a low level outside 0..359 works too, as hue 10 from -30
    // gives 40.
    int32_t diff = (hue - lowLevel) % 360;
    return diff < 0 ? diff + 360 : diff;
}

}  // namespace

void SelectrixMask::ChooseAllHardRow()
{
    if (hardRow != nullptr) std::fill(hardRow, hardRow + width, uint8_t{1});
}

void SelectrixMask::ClearHardRow()
{
    if (hardRow != nullptr) std::fill(hardRow, hardRow + width, uint8_t{0});
}

void SelectrixMask::ClearSoftRow()
{
    if (softRow != nullptr) std::fill(softRow, softRow + width, 0);
}

// Tests one hue by the rule the kWithin hard row uses, so the two must change together. With
// lowLevel 350 and levelSpan 30, hues 350..359 and 0..19 give 1, and hue 20 gives 0. A span of 0
// selects nothing and 360 selects every hue.
void SelectrixMask::HueInRange(uint8_t* out, int32_t hue) const
{
    const int32_t diff = HueFromLow(hue, lowLevel);
    *out = (diff >= 0 && diff < levelSpan) ? 1 : 0;
}

// Reference (200, 100, 50) against pixel (190, 120, 20) gives 10 + 20 + 30 / 3 = 40. The integer
// division drops remainders, so a blue difference of 1 or 2 counts as 0.
int32_t SelectrixMask::RgbDistance(const ArgbPixel* p) const
{
    // Only the blue term is divided by 3, so the distance runs 0..595.
    return std::abs(refColor.red - p->red) + std::abs(refColor.green - p->green) +
           std::abs(refColor.blue - p->blue) / 3;
}

// This and the two levels below read refHsl, while RgbDistance reads refColor, so a change of
// reference colour has to reach both members. The cast truncates: a hue distance of 90 gives 127.
int32_t SelectrixMask::HueDiffLevel(const ArgbPixel* p) const
{
    HslColor c;
    c.FromPixel(*p);
    return static_cast<int32_t>(static_cast<double>(HueDistance(c, refHsl)) * kC12);
}

int32_t SelectrixMask::ChromaDiffLevel(const ArgbPixel* p) const
{
    HslColor c;
    c.FromPixel(*p);
    const double hd = HueDistance(c, refHsl);
    const double ds = std::fabs(c.saturation - refHsl.saturation);
    return static_cast<int32_t>(ds * 127.5 + hd * kC24);
}

// The mean of three terms; hue and saturation are scaled here, but lightness is added as it
// stands. A hue distance of 60, saturation difference of 0.2 and lightness difference of 30 give
// about (85 + 51 + 30) / 3, truncated to 55.
int32_t SelectrixMask::HslDiffLevel(const ArgbPixel* p) const
{
    HslColor c;
    c.FromPixel(*p);
    const double hd = HueDistance(c, refHsl);
    const double ds = std::fabs(c.saturation - refHsl.saturation);
    const double dl = std::fabs(c.lightness - refHsl.lightness);
    return static_cast<int32_t>((hd * kC12 + ds * 255.0 + dl) * (1.0 / 3.0));
}

// The four methods from here weigh a single level through the same SoftWeight as the rows, so both
// forms agree. Each builds its Ramp from the current members on every call.
void SelectrixMask::SoftAbove(int32_t* out, int32_t level) const
{
    *out = SoftWeight<kAbove>(
        Ramp{lowLevel, highLevel, midLevel, softness, highPlusSoft, highMinusSoft, lowPlusSoft, lowMinusSoft},
        level);
}
// With softness above 0, a level equal to highLevel gets weight 0 here, although the hard row's
// kAtOrBelow test selects it.
void SelectrixMask::SoftAtOrBelow(int32_t* out, int32_t level) const
{
    *out = SoftWeight<kAtOrBelow>(
        Ramp{lowLevel, highLevel, midLevel, softness, highPlusSoft, highMinusSoft, lowPlusSoft, lowMinusSoft},
        level);
}
void SelectrixMask::SoftWithin(int32_t* out, int32_t level) const
{
    *out = SoftWeight<kWithin>(
        Ramp{lowLevel, highLevel, midLevel, softness, highPlusSoft, highMinusSoft, lowPlusSoft, lowMinusSoft},
        level);
}
void SelectrixMask::SoftOutside(int32_t* out, int32_t level) const
{
    *out = SoftWeight<kOutside>(
        Ramp{lowLevel, highLevel, midLevel, softness, highPlusSoft, highMinusSoft, lowPlusSoft, lowMinusSoft},
        level);
}

// Writes one byte of 0 or 1 per pixel into hardRow, so row must hold at least width pixels.
// Without a hardRow it does nothing. Kinds and variants that no case handles leave the old
// contents in place.
void SelectrixMask::ComputeHardRow(const ArgbPixel* row)
{
    if (hardRow == nullptr) return;
    const int32_t n = width;
    uint8_t* out = hardRow;
    const int32_t lo = lowLevel;
    const int32_t hi = highLevel;
    switch (kind) {
        case kNothing:
            ClearHardRow();
            return;
        case kHue: {
            // Hue is a circle measured from the low level, so only the two band variants are
            // handled; the others return with the row untouched.
            if (variant != kWithin && variant != kOutside) return;
            const uint8_t inBand = variant == kWithin ? 1 : 0;
            const int32_t lowL = lowLevel, span = levelSpan;
            for (int32_t x = 0; x < n; ++x) {
                // The band includes the low level and excludes the high one.
                const int32_t diff = HueFromLow(HueOf(row[x]), lowL);
                // One loop serves both variants: inBand is 1 for kWithin and 0 for kOutside, and
                // hues outside the band get the opposite value.
                out[x] = diff < span ? inBand : static_cast<uint8_t>(1 - inBand);
            }
            return;
        }
        case kLuma:
            HardByVariant(variant, row, out, n, lowLevel256, highLevel256, LumaFullLevel{});
            return;
        case kRed:
            HardByVariant(variant, row, out, n, lo, hi, RedLevel{});
            return;
        case kGreen:
            HardByVariant(variant, row, out, n, lo, hi, GreenLevel{});
            return;
        case kBlue:
            HardByVariant(variant, row, out, n, lo, hi, BlueLevel{});
            return;
        case kAlpha:
            HardByVariant(variant, row, out, n, lo, hi, AlphaLevel{});
            return;
        case kSaturation:
            HardByVariant(variant, row, out, n, lo, hi, SatLevel{});
            return;
        case kLightness:
            HardByVariant(variant, row, out, n, lo, hi, LightLevel{});
            return;
        case kRGBDiff:
            HardByVariant(variant, row, out, n, lo, hi, MaskLevel{this, &SelectrixMask::RgbDistance});
            return;
        case kHSLDiff:
            HardByVariant(variant, row, out, n, lo, hi, MaskLevel{this, &SelectrixMask::HslDiffLevel});
            return;
        case kChromaDiff:
            HardByVariant(variant, row, out, n, lo, hi, MaskLevel{this, &SelectrixMask::ChromaDiffLevel});
            return;
        case kHueDiff:
            HardByVariant(variant, row, out, n, lo, hi, MaskLevel{this, &SelectrixMask::HueDiffLevel});
            return;
        default:
            return;  // None and the shapes have no channel row
    }
}

// Writes one weight of 0..256 per pixel into softRow, by table lookup where a table exists and
// otherwise by computing each ramp. Without a softRow it does nothing.
void SelectrixMask::ComputeSoftRow(const ArgbPixel* row)
{
    if (softRow == nullptr) return;
    const int32_t n = width;
    int32_t* out = softRow;
    const Ramp r{lowLevel,     highLevel,     midLevel,    softness,
                 highPlusSoft, highMinusSoft, lowPlusSoft, lowMinusSoft};
    // This path reads neither variant nor the Ramp, so the table must have been made for the
    // current kind, variant and thresholds; after a change to any of them an old table would give
    // old weights.
    if (levelWeights != nullptr) {
        // Prepare's rows: the level's weight from the table (made only for the byte levels).
        const bool avx2 = UseAvx2();
        switch (kind) {
            case kLuma: ByteLevelRow(avx2, ByteLevel::Luma, row, levelWeights, out, n); return;
            case kRed: ByteLevelRow(avx2, ByteLevel::Red, row, levelWeights, out, n); return;
            case kGreen: ByteLevelRow(avx2, ByteLevel::Green, row, levelWeights, out, n); return;
            case kBlue: ByteLevelRow(avx2, ByteLevel::Blue, row, levelWeights, out, n); return;
            case kAlpha: ByteLevelRow(avx2, ByteLevel::Alpha, row, levelWeights, out, n); return;
            case kLightness: ByteLevelRow(avx2, ByteLevel::Lightness, row, levelWeights, out, n); return;
            // Kinds without a byte-level loop go on to the computed path even when a table is
            // present.
            default: break;
        }
    }
    switch (kind) {
        case kNothing:
            ClearSoftRow();
            return;
        case kHue: {
            const int32_t lowL = lowLevel, span = levelSpan, soft = softness, mid = midSpan,
                          inner = innerSpan;
            // With span 60, soft 20, mid 30 and inner 40, a diff of 10 gives 10 * 256 / 20 = 128,
            // 20..40 give 256, and 50 gives 128 on the way down.
            if (variant == kWithin) {
                for (int32_t x = 0; x < n; ++x) {
                    const int32_t diff = HueFromLow(HueOf(row[x]), lowL);
                    int32_t w;
                    // The full-weight test has to come before the divisions: with softness 0 and
                    // inner equal to span, it takes every diff inside the band, and no division by
                    // 0 is reached.
                    if (diff > span)
                        w = 0;
                    else if (diff >= soft && diff <= inner)
                        w = 256;
                    else if (diff < mid)
                        w = (diff * 256) / soft;
                    else
                        w = ((span - diff) * 256) / soft;
                    out[x] = w;
                }
            } else if (variant == kOutside) {
                // The middle of the arc outside the band, where the nearer edge changes from the
                // band's end to its start at 360. For span 60 it is 210; with soft 20, a diff of
                // 70 and one of 350 both give 128, and 80..340 give 256.
                const int32_t split = (span + 360) >> 1;
                for (int32_t x = 0; x < n; ++x) {
                    const int32_t diff = HueFromLow(HueOf(row[x]), lowL);
                    int32_t w;
                    // With softness 0 the second test covers every diff above span, so the
                    // divisions are not reached. If the outside arc is shorter than two ramps,
                    // that test matches nothing and the weight peaks below 256: span 340 with soft
                    // 20 gives 128 at 350.
                    if (diff <= span)
                        w = 0;
                    else if (diff >= span + soft && diff <= 360 - soft)
                        w = 256;
                    else if (diff < split)
                        w = ((diff - span) * 256) / soft;
                    else
                        w = ((360 - diff) * 256) / soft;
                    out[x] = w;
                }
            }
            // Variants other than the two bands leave the soft row unchanged for hue.
            return;
        }
        case kLuma:
            SoftByVariant(variant, r, row, out, n, LumaShiftedLevel{});
            return;
        case kRed:
            SoftByVariant(variant, r, row, out, n, RedLevel{});
            return;
        case kGreen:
            SoftByVariant(variant, r, row, out, n, GreenLevel{});
            return;
        case kBlue:
            SoftByVariant(variant, r, row, out, n, BlueLevel{});
            return;
        case kAlpha:
            SoftByVariant(variant, r, row, out, n, AlphaLevel{});
            return;
        case kSaturation:
            SoftByVariant(variant, r, row, out, n, SatLevel{});
            return;
        case kLightness:
            SoftByVariant(variant, r, row, out, n, LightLevel{});
            return;
        case kRGBDiff:
            SoftByVariant(variant, r, row, out, n, MaskLevel{this, &SelectrixMask::RgbDistance});
            return;
        case kHSLDiff:
            SoftByVariant(variant, r, row, out, n, MaskLevel{this, &SelectrixMask::HslDiffLevel});
            return;
        case kChromaDiff:
            SoftByVariant(variant, r, row, out, n, MaskLevel{this, &SelectrixMask::ChromaDiffLevel});
            return;
        case kHueDiff:
            SoftByVariant(variant, r, row, out, n, MaskLevel{this, &SelectrixMask::HueDiffLevel});
            return;
        default:
            return;
    }
}
