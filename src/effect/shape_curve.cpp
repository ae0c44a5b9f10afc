/*
 * Turns a position t between the dark and the full end of a light into a 16.16 brightness factor.
 * The spline is evaluated in floating point, clamped and scaled by SplineShapeValue, then blended
 * with a straight line, or replaced by a power of t for larger shapes. The two fill functions
 * tabulate ShapeTableValue in independent bands and copy the spare last entry only after the bands
 * are done, while ShapeDirectValue serves single evaluations.
 */
#include "effect/shape_curve.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "effect/light_math.h"
#include "workers/band_runner.h"

long double CatmullRomSpline(float x, int32_t n, const float* knots)
{
    // The first and last knots only steer the slopes at the ends. Eleven knots give 8 segments, so
    // x 0.5 gives t 4 and lands exactly on knots[5].
    const int32_t m = n - 3;
    if (m <= 0) {
        std::fputs("Spline has too few knots.\n", stderr);
        return 0.0L;
    }
    // A negative x (the sign bit set, -0.0 aside) and NaN start at 0; above 1 ends at 1.
    if (std::isnan(x) || (std::signbit(x) && x != 0.0f))
        x = 0.0f;
    else if (x > 1.0f)
        x = 1.0f;
    const long double t = static_cast<long double>(m) * x;
    int32_t seg = static_cast<int32_t>(t);
    if (seg > m)
        seg = m;
    // At x = 1 the general path would read knots[m + 3], one past the end, so the end knot is
    // returned directly.
    if (seg == m)
        return knots[m + 1];
    const long double u = t - seg;
    const long double p0 = knots[seg], p1 = knots[seg + 1], p2 = knots[seg + 2], p3 = knots[seg + 3];
    const long double c1 = -0.5L * p0 + 0.5L * p2;
    const long double c2 = p0 - 2.5L * p1 + 2.0L * p2 - 0.5L * p3;
    const long double c3 = -0.5L * p0 + 1.5L * p1 - 1.5L * p2 + 0.5L * p3;
    // The cubic gives p1 at u = 0 and p2 at u = 1, so neighbouring segments meet at their shared
    // knot.
    return ((c3 * u + c2) * u + c1) * u + p1;
}

int32_t SplineShapeValue(float t, const float* knots)
{
    // The curve can overshoot between knots even when all of them lie in 0..1, hence the clamp.
    long double v = CatmullRomSpline(t, 11, knots);
    if (v < 0.0L)
        v = 0.0L;
    else if (v > 1.0L)
        v = 1.0L;
    return static_cast<int32_t>(v * 65536.0L);
}

bool ShapeBelowQuarter(float shape)
{
    const float quarter = 0.25f;
    int32_t a, b;
    std::memcpy(&a, &shape, sizeof a);
    std::memcpy(&b, &quarter, sizeof b);
    return a < b;
}

long double ShapeExponent(float shape)
{
    const long double u = static_cast<long double>(shape) - 0.25L;
    const long double fourThirds = 4.0 / 3.0;  // 4/3 rounded to double: the exponent carries that rounding
    // The products come to 4u and 16u^2. Shape 0.25 gives exponent 1, which meets the straight
    // line of the lower branch; shape 0.5 gives 1 + 1 + 1 = 3.
    return (3.0L * u * fourThirds + 1.0L) + (12.0L * u * u) * fourThirds;
}

int32_t ShapeTableValue(float shape, long double t, const float* knots)
{
    if (ShapeBelowQuarter(shape)) {
        const long double a = 4.0L * shape;
        const long double b = 1.0L - a;
        const long double line = std::trunc(t * 65536.0L);
        // At shape 0.125 both weights are 0.5: t 0.5 gives a line value of 32768, and a spline
        // value of 40000 would give 36384.
        return TruncToInt32(SplineShapeValue(RoundToFloat(t), knots) * b + line * a);
    }
    return TruncToInt32(std::pow(t, ShapeExponent(shape)) * 65536.0L);
}

int32_t ShapeDirectValue(float shape, float t, const float* knots)
{
    if (ShapeBelowQuarter(shape)) {
        const long double line = std::trunc(static_cast<long double>(t) * 65536.0L);
        const long double spline = SplineShapeValue(t, knots);
        // The same blend as in ShapeTableValue, but scaled by 4 at the end and with other
        // intermediate roundings, so the two need not agree in the last unit.
        return TruncToInt32((line * shape + spline * (0.25L - shape)) * 4.0L);
    }
    return TruncToInt32(std::pow(static_cast<long double>(t), ShapeExponent(shape)) * 65536.0L);
}

void FillShapeTable(int32_t* table1026, float shape, const float* knots, WorkerPool* pool)
{
    // A power of two, so i * step is exact and entry 1024 is evaluated at exactly t = 1.
    const float step = 1.0f / 1024.0f;
    // Each entry costs some hundred extended-precision operations: worth a band of its own.
    RunBandsOf(pool, 1025, 128, [&](int32_t, int32_t first, int32_t end) {
        for (int32_t i = first; i < end; ++i)
            table1026[i] = ShapeTableValue(shape, static_cast<float>(i) * step, knots);
    });
    table1026[1025] = table1026[1024];
}

void FillFalloffTable(int32_t* table, int32_t count, int32_t length256, float shape, const float* knots,
                      WorkerPool* pool)
{
    // A negative count leaves the table untouched; count 0 still writes two entries.
    if (count < 0)
        return;
    RunBandsOf(pool, count + 1, 256, [&](int32_t, int32_t first, int32_t end) {
        for (int32_t i = first; i < end; ++i) {
            // t rounded to double: the power and the straight line use it at that precision, the
            // spline part at float32.
            const double t = RoundToDouble((static_cast<long double>(length256) - 256.0L * i) / length256);
            // For length256 2560 (10 pixels), i 0 gives t 1 and 65536, i 5 gives t 0.5, and i 10
            // gives 0. Settling the ends here keeps the curve to t strictly between 0 and 1.
            if (t <= 0.0)
                table[i] = 0;
            else if (t >= 1.0)
                table[i] = 65536;
            else
                table[i] = ShapeTableValue(shape, t, knots);
        }
    });
    table[count + 1] = table[count];
}
