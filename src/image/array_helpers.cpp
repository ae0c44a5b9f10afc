#include "image/array_helpers.h"

#include <cassert>
#include <cmath>
#include <cstdint>

namespace {

// The float nearest 1e20: the "nothing left" answer of PickSmallestUnused.
constexpr float kNoValue = 1e20f;

int SaturateInt(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int>(v));
}

// Truncates toward zero; values beyond int32 saturate and NaN gives 0, where a plain conversion
// would be undefined.
int TruncToInt(long double v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483647.0L) return INT32_MAX;
    if (v <= -2147483648.0L) return INT32_MIN;
    return static_cast<int>(v);
}

// numerator / denominator rounded to the nearest integer, halves away from zero; exact.
int64_t RoundedQuotient(int64_t numerator, int64_t denominator)
{
    int64_t q = numerator / denominator;
    const int64_t r = numerator % denominator;
    const int64_t absR = r < 0 ? -r : r;
    const int64_t absD = denominator < 0 ? -denominator : denominator;
    if (2 * absR >= absD) q += (numerator < 0) != (denominator < 0) ? -1 : 1;
    return q;
}

}  // namespace

float PickSmallestUnused(const float* values, uint8_t* used, int count)
{
    float best = kNoValue;
    int chosen = -1;
    for (int i = 0; i < count; ++i) {
        if (used[i] != 0) continue;
        // The first candidate may equal 1e20; later ones must be strictly smaller, so among equal
        // values the first wins.
        if (chosen < 0 ? values[i] <= best : values[i] < best) {
            best = values[i];
            chosen = i;
        }
    }
    if (chosen >= 0) used[chosen] = 1;
    return best;
}

void QuantizeArray(int* values, int count, int step)
{
    assert(step != 0);
    if (step == 0) return;
    for (int i = 0; i < count; ++i) values[i] = SaturateInt(RoundedQuotient(values[i], step) * step);
}

void QuantizeToLevels(int* values, int count, int percentStep)
{
    assert(percentStep >= 1);
    if (percentStep < 1) return;
    const int n = 100 / percentStep;
    if (count <= n) return;
    if (n == 0) {
        for (int i = 0; i < count; ++i) values[i] = 0;
        return;
    }
    // Levels from the array as it is before any value changes; at most 101 of them.
    int levels[101];
    levels[0] = 100;
    levels[n] = 0;
    for (int i = 1; i < n; ++i) {
        const long double t = static_cast<long double>(i) * count / n;
        const int k = static_cast<int>(t);  // below count - 1, since count > n
        const long double f = t - k;
        levels[i] = TruncToInt(values[k] * (1 - f) + values[k + 1] * f);
    }
    int midpoints[100];
    for (int m = 0; m < n; ++m)
        midpoints[m] = static_cast<int>((static_cast<int64_t>(levels[m]) + levels[m + 1]) / 2);
    for (int i = 0; i < count; ++i) {
        int result = 0;
        for (int m = 0; m < n; ++m) {
            if (values[i] > midpoints[m]) {
                result = levels[m];
                break;
            }
        }
        values[i] = result;
    }
}

void NormalizeArray(int* values, int count, int scale)
{
    if (count <= 0) return;
    int max = 0;
    for (int i = 0; i < count; ++i)
        if (values[i] > max) max = values[i];
    for (int i = 0; i < count; ++i)
        values[i] =
            max > 0 ? SaturateInt(RoundedQuotient(static_cast<int64_t>(values[i]) * scale, max)) : scale;
}

void ApplyWeights(int* values, const int* weights, int count)
{
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<int>((static_cast<int64_t>(weights[i]) * values[i]) >> 8);
}

int InterpolateAt(const int* table, float position)
{
    const long double p = std::fabs(static_cast<long double>(position));
    const int k = TruncToInt(p);
    if (p == k) return table[k];
    const int64_t difference = static_cast<int64_t>(table[k + 1]) - table[k];
    return TruncToInt(table[k] + (p - k) * difference);
}

void KeepEveryNth(int* values, int count, int n)
{
    if (n == -1) return;
    assert(n >= 1);
    if (n < 1) return;
    for (int i = 0; i < count - 1; ++i)
        if (i % n != 0) values[i] = 0;
}

void KeepEveryNthFrom(int* values, int count, int n, int offset)
{
    // n of 0 or less would divide by zero or never end the raise below.
    assert(n >= 1);
    if (n < 1) return;
    for (int i = 0; i < count; ++i) {
        int64_t r = static_cast<int64_t>(i) - offset;
        if (r < 0) r += ((-r + n - 1) / n) * n;  // raised by n until 0 or more, in one step
        if (r % n != 0) values[i] = 0;
    }
}

void ForeshortenAngle(float* degrees, float k)
{
    const long double a = *degrees;
    const long double t = std::tan(a * static_cast<long double>(0.0174532924f));
    const long double change = std::atan(t / k) - std::atan(t);
    *degrees = static_cast<float>(a + 57.2957763671875L * change);
}

int CrossfadeArrays(const int* a, const int* b, int* out, int count, float x)
{
    const double w = 1.0 - static_cast<double>(x);
    for (int i = 0; i < count; ++i) {
        const long double v = static_cast<long double>(a[i]) * w + static_cast<long double>(b[i]) * x;
        out[i] = TruncToInt(v);
    }
    return count;
}
