#pragma once
// Saturating conversions to int32, shared by the parameters, the pixel code and the light's set-up.
// The plain conversions are undefined outside the range, and set-up values can reach it (huge
// positions, scales, or products kept in 64 bits).
#include <cstdint>
#include <limits>

// Truncation toward zero into int32, saturating at the ends of the range; a NaN gives 0.
inline int32_t TruncToInt32(long double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0L)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0L)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// An int64 result stored where 32 bits are kept: saturated into int32.
inline int32_t SaturateToInt32(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}
