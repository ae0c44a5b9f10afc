#pragma once
// Details shared by the select sources; not part of the mask's interface.
#include <cmath>
#include <cstdint>

#include "select/selectrix_mask.h"

namespace selectrix_detail {

constexpr int32_t kNone = static_cast<int32_t>(SelectrixKind::None);
constexpr int32_t kLuma = static_cast<int32_t>(SelectrixKind::Luma);
constexpr int32_t kRed = static_cast<int32_t>(SelectrixKind::Red);
constexpr int32_t kGreen = static_cast<int32_t>(SelectrixKind::Green);
constexpr int32_t kBlue = static_cast<int32_t>(SelectrixKind::Blue);
constexpr int32_t kAlpha = static_cast<int32_t>(SelectrixKind::Alpha);
constexpr int32_t kSaturation = static_cast<int32_t>(SelectrixKind::Saturation);
constexpr int32_t kHue = static_cast<int32_t>(SelectrixKind::Hue);
constexpr int32_t kLightness = static_cast<int32_t>(SelectrixKind::Lightness);
constexpr int32_t kRGBDiff = static_cast<int32_t>(SelectrixKind::RGBDiff);
constexpr int32_t kOval = static_cast<int32_t>(SelectrixKind::Oval);
constexpr int32_t kRectangle = static_cast<int32_t>(SelectrixKind::Rectangle);
constexpr int32_t kBorder = static_cast<int32_t>(SelectrixKind::Border);
constexpr int32_t kWedge = static_cast<int32_t>(SelectrixKind::Wedge);
constexpr int32_t kHSLDiff = static_cast<int32_t>(SelectrixKind::HSLDiff);
constexpr int32_t kChromaDiff = static_cast<int32_t>(SelectrixKind::ChromaDiff);
constexpr int32_t kHueDiff = static_cast<int32_t>(SelectrixKind::HueDiff);
constexpr int32_t kNothing = static_cast<int32_t>(SelectrixKind::Nothing);

constexpr int32_t kAbove = static_cast<int32_t>(SelectrixVariant::Above);
constexpr int32_t kAtOrBelow = static_cast<int32_t>(SelectrixVariant::AtOrBelow);
constexpr int32_t kWithin = static_cast<int32_t>(SelectrixVariant::Within);
constexpr int32_t kOutside = static_cast<int32_t>(SelectrixVariant::Outside);

constexpr bool IsChannelKind(int32_t k)
{
    return (k >= kLuma && k <= kRGBDiff) || (k >= kHSLDiff && k <= kHueDiff);
}
constexpr bool IsShapeKind(int32_t k) { return k >= kOval && k <= kWedge; }
constexpr bool IsAngularKind(int32_t k) { return k == kHue || k == kWedge; }

// Truncation toward zero that saturates instead of leaving the int32 range (NaN gives 0).
inline int32_t TruncSat(double v, double limit = 2147483647.0)
{
    if (!(v == v)) return 0;
    if (v >= limit) return static_cast<int32_t>(limit);
    if (v <= -limit) return static_cast<int32_t>(-limit);
    return static_cast<int32_t>(v);
}
inline int64_t TruncSat64(double v, double limit)
{
    if (!(v == v)) return 0;
    if (v >= limit) return static_cast<int64_t>(limit);
    if (v <= -limit) return static_cast<int64_t>(-limit);
    return static_cast<int64_t>(v);
}

// Integer levels and softness are kept within +-2^22 so that every (level difference x 256) of the
// ramps fits 32 bits; channel values never come near that bound.
constexpr double kLevelLimit = 4194304.0;
// Shape distances in 24.8 are kept within +-2^29 (about two million pixels) for the same reason.
constexpr double kShapeLimit256 = 536870912.0;

}  // namespace selectrix_detail
