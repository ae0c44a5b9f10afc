// The ellipse form of SpanShape: where a cone of light from a point above the image meets the image
// plane, and the span of columns inside that ellipse on every row. Only the framework's cone light
// builds one.
#include <algorithm>
#include <cmath>

#include "effect/light_math.h"
#include "effect/light_renderer.h"
#include "image/lookup_table.h"
#include "host/messages.h"
#include "memory_exception.h"
#include "select/wave_table.h"

namespace {

constexpr long double kHalfPi = 1.5707963705062866L;       // pi / 2 as a float32
constexpr long double kHorizon = 1.5607963800430298L;      // pi / 2 - 0.01 as a float32
constexpr long double kDegreesPerRadian = 57.2957763671875L;  // 180 / pi as a float32
constexpr long double kRadiansPerDegree = 0.01745329238474369L;  // pi / 180 as a float32

// The sine of v degrees from the shared table, interpolated with an 8-bit fraction.
long double WaveSine(long double v)
{
    // Very large angles are reduced to about one turn first, so that the product with 65536 fits
    // the 64-bit integer.
    if (std::fabs(v) > 32000.0L)
        v = v >= 0.0L ? std::fmod(v, 360.0L) : 360.0L - std::fmod(-v, 360.0L) - 0.01f;
    constexpr int64_t kTurn = 360 * 65536;
    int64_t t = static_cast<int64_t>(v * 65536.0L);
    // The remainder of a negative number is negative in C++, so a turn is added and the remainder
    // taken again: -90 degrees becomes 270. The index i is then 0..359.
    t = ((t % kTurn) + kTurn) % kTurn;
    const int32_t i = static_cast<int32_t>(t >> 16);
    const int32_t f = static_cast<int32_t>((t & 0xFFFF) >> 8);
    // Reads entry i + 1 as well, so the table needs an entry 360. A fraction of 128 gives the mean
    // of the two neighbours.
    const int64_t w = ((256 - f) * int64_t{SineWaveTable.value[i]} + f * int64_t{SineWaveTable.value[i + 1]}) >> 8;
    return static_cast<long double>(w) * (1.0L / 65536.0L);
}

}  // namespace

// Derives the ellipse from the light's position, its target and the cone angle, working in long
// double and rounding to float as each field is stored. PrepareEllipse then builds the row spans
// from those fields, and the squared column distances follow. With deferSpans set, only the
// geometry is computed and no span or column array is allocated here.
SpanShape::SpanShape(int32_t rowCountIn, int32_t columnCountIn, uint8_t fieldRenderingIn, float lightYIn,
                     float lightXIn, float targetYIn, float targetXIn, float lightHeightIn, float coneAngleDegrees,
                     uint8_t deferSpans)
    : fieldRendering(fieldRenderingIn),
      rowCount(rowCountIn),
      columnCount(columnCountIn),
      lightHeight(lightHeightIn),
      lightY(lightYIn),
      lightX(lightXIn),
      targetY(targetYIn),
      targetX(targetXIn)
{
    coneAngleRad = RoundToFloat(coneAngleDegrees * kRadiansPerDegree);
    try {
        // Has to come before PrepareEllipse, because BuildSpans reads this table through WaveSine.
        MakeWaveTable(&SineWaveTable, 0, 0);
        const long double dy = static_cast<long double>(targetY) - lightY;
        const long double dx = static_cast<long double>(targetX) - lightX;
        const long double sum = dx * dx + dy * dy;
        const long double dist = sum == 0.0L ? 0.0L : std::sqrt(sum);
        // A vertical direction gets its quarter turn directly. When light and target coincide in
        // the plane, the axis is +kHalfPi and the distance 0.
        const long double axis = dx == 0.0L ? (dy < 0.0L ? -kHalfPi : kHalfPi) : std::atan2(dy, dx);
        axisAngleRad = RoundToFloat(axis);
        const long double h = coneAngleRad * 0.5L;
        // The tilt is measured from straight down: height 100 and distance 100 give 45 degrees,
        // distance 0 gives 0.
        const long double tilt = dist == 0.0L ? 0.0L : kHalfPi - std::atan2(static_cast<long double>(lightHeight), dist);
        tiltRad = RoundToFloat(tilt);
        tiltDeg16_16 = TruncToInt32(tilt * kDegreesPerRadian * 65536.0L);

        // Both reaches are measured from the target, towards the light and away from it. Height
        // 100, distance 100 and a half angle of 15 degrees put the edges at 100 tan 30 = 57.7 and
        // 100 tan 60 = 173.2 from the point below the light, so the reaches are 42.3 and 73.2. The
        // kHorizon limits keep an edge ray from becoming horizontal, where the tangent has no
        // finite value.
        const long double nearR = dist - lightHeight * std::tan(std::max(tilt - h, -kHorizon));
        const long double farR = lightHeight * std::tan(std::min(tilt + h, kHorizon)) - dist;
        nearReach = RoundToFloat(nearR);
        farReach = RoundToFloat(farR);
        // The midpoint of the two edges, as a distance from the point below the light: (73.2 -
        // 42.3) / 2 + 100 = 115.5 in the example above.
        const long double c = (farR - nearR) * 0.5L + dist;
        centerDistance = RoundToFloat(c);
        majorAxis = RoundToFloat(farR + nearR);

        const float length = RoundToFloat(std::sqrt(
            (static_cast<long double>(lightX) - targetX) * (static_cast<long double>(lightX) - targetX) +
            (static_cast<long double>(lightY) - targetY) * (static_cast<long double>(lightY) - targetY) +
            static_cast<long double>(lightHeight) * lightHeight));
        unitX = RoundToFloat((static_cast<long double>(lightX) - targetX) / length);
        unitY = RoundToFloat((static_cast<long double>(lightY) - targetY) / length);
        unitZ = RoundToFloat(-static_cast<long double>(lightHeight) / length);

        const long double a = 0.5L * majorAxis;
        // q is the distance from the light to the ellipse centre, projected on the cone's axis. A
        // point on the cone's edge straight across from the centre has the same projection, so it
        // lies q / cos(h) from the light. Taking away the squared distance of the centre, c^2 +
        // lightHeight^2, leaves the square of the semi-minor axis. The example gives q 152.4 and b
        // about 39.3, against a semi-major axis of 57.7.
        const long double q = c * (dist / length) - static_cast<long double>(unitZ) * lightHeight;
        const long double qc = q / std::cos(h);
        const long double b = std::sqrt(qc * qc - c * c - static_cast<long double>(lightHeight) * lightHeight);
        // Keeps the minor axis from exceeding the major one when rounding pushes b slightly above
        // a for a nearly circular ellipse.
        const long double m = a <= b ? a : b;
        semiMajor = RoundToFloat(a);
        semiMinor = RoundToFloat(m);
        minorAxis = RoundToFloat(2.0L * m);
        majorSq = majorAxis * majorAxis;
        minorSq = minorAxis * minorAxis;
        semiMajorSq = semiMajor * semiMajor;
        semiMinorSq = semiMinor * semiMinor;
        axisAngleDeg = RoundToFloat(axis * kDegreesPerRadian);
        if (dist == 0.0L) {
            shapeCenterY = lightY;
            shapeCenterX = lightX;
        } else {
            // The centre lies c along the axis from the point below the light, not at the target,
            // since a tilted cone reaches farther on its far side.
            shapeCenterY = RoundToFloat(lightY + std::sin(static_cast<long double>(axisAngleRad)) * c);
            shapeCenterX = RoundToFloat(lightX + std::cos(static_cast<long double>(axisAngleRad)) * c);
        }
        spanSemiMinor = RoundToFloat(0.5L * minorAxis);
        if (deferSpans)
            return;
        PrepareEllipse();
        try {
            // One entry more than there are columns, because the loop below also fills index
            // columnCount.
            columnDistSq = FxNewArray<float>(static_cast<std::size_t>(std::max<int32_t>(columnCount, 0)) + 1);
        } catch (const CMemoryException&) {
            ready = 0;
            AlertOutOfMemory();
            return;
        }
        for (int32_t x = 0; x <= columnCount; ++x) {
            const long double d = static_cast<long double>(x) - shapeCenterX;
            columnDistSq[x] = RoundToFloat(d * d);
        }
        AtanTable8.FillAtan8();
    } catch (const CMemoryException&) {
        // The memory exception does not leave the constructor: the shape is simply not ready.
        ReleaseSpans();
        FxDeleteArrayAndClear(columnDistSq);
        ready = 0;
    }
}

// Works out the derived ellipse values, replaces the row arrays and fills them through BuildSpans.
// The axes, the angle and the centre must be set before the call. If an array cannot be allocated,
// the arrays are released and ready is 0.
void SpanShape::PrepareEllipse()
{
    // A cone without width (major = minor = 0) has no ratio: its rows stay unlit (BuildSpans).
    axisRatio = minorAxis != 0.0f ? RoundToFloat(static_cast<long double>(majorAxis) / minorAxis) : 0.0f;
    preparedSemiMajorSq = RoundToFloat(static_cast<long double>(majorSq) * 0.25L);
    preparedSemiMinorSq = RoundToFloat(static_cast<long double>(minorSq) * 0.25L);
    preparedAxisProduct = RoundToFloat(static_cast<long double>(majorAxis) * minorAxis * 0.25L);
    axisAngleDeg24_8 = TruncToInt32(256.0L * axisAngleDeg);
    long double focal = 0.0L;
    if (majorAxis == minorAxis) {
        eccentricity = 0.0f;
    } else {
        // Major 10 and minor 6 give f 8, eccentricity 0.8 and foci 4 from the centre. The lower
        // limit of 0 keeps the root defined if the minor square is the larger one.
        const long double f = std::sqrt(std::max(static_cast<long double>(majorSq) - minorSq, 0.0L));
        eccentricity = majorAxis != 0.0f ? RoundToFloat(f / majorAxis) : 0.0f;
        focal = 0.5L * f;
    }
    latusRectum = majorAxis != 0.0f ? RoundToFloat(static_cast<long double>(minorSq) / majorAxis) : 0.0f;
    const long double rad = axisAngleDeg * kRadiansPerDegree;
    focus1Y = RoundToFloat(shapeCenterY + focal * std::sin(rad));
    focus1X = RoundToFloat(shapeCenterX + focal * std::cos(rad));
    focus2Y = RoundToFloat(shapeCenterY - focal * std::sin(rad));
    focus2X = RoundToFloat(shapeCenterX - focal * std::cos(rad));

    // The extra row matches BuildSpans, which runs up to and including rowCount.
    const std::size_t rows = static_cast<std::size_t>(std::max<int32_t>(rowCount, 0)) + 1;
    ReleaseSpans();
    ownsSpans = 1;
    try {
        spanStart = FxNewArray<int32_t>(rows);
        spanEnd = FxNewArray<int32_t>(rows);
        rowLit = FxNewArray<uint8_t>(rows);
    } catch (const CMemoryException&) {
        ReleaseSpans();
        ready = 0;
        return;
    }
    // Must be set before the call, as BuildSpans returns at once when ready is 0.
    ready = 1;
    BuildSpans();
}

// Puts each row's height into the equation of the rotated ellipse and solves the resulting
// quadratic for the columns where the row enters and leaves it. Entries of spanStart and spanEnd
// are meaningful only where rowLit is 1.
void SpanShape::BuildSpans()
{
    if (!ready || rowLit == nullptr)
        return;
    const long double s = WaveSine(axisAngleDeg);
    const long double co = WaveSine(static_cast<long double>(axisAngleDeg) + 90.0L);
    const long double r2 = static_cast<long double>(axisRatio) * axisRatio;
    const long double m2 = static_cast<long double>(spanSemiMinor) * spanSemiMinor;
    // The squared term does not depend on the row, so it is computed once.
    const float a = RoundToFloat(r2 * s * s + co * co);
    for (int32_t y = 0; y <= rowCount; ++y) {
        rowLit[y] = 0;
        // The negated comparison also catches a NaN semi-minor axis, leaving the row unlit.
        if (!(spanSemiMinor > 0.0f) || a == 0.0f)
            continue;
        long double dy = static_cast<long double>(y) - shapeCenterY;
        // In field rendering a row's distance from the centre counts double: 10 rows away is
        // treated as 20.
        if (fieldRendering)
            dy *= 2.0L;
        const float b = RoundToFloat(2.0L * (1.0L - r2) * s * co * dy);
        const float c = RoundToFloat(dy * dy * (r2 * co * co + s * s) - m2 * r2);
        // A negative discriminant means the row misses the ellipse. For a circle of radius 5
        // centred at column 20, a row 3 away gives a 1, b 0, c -16 and d 64, so the crossings are
        // 16 and 24.
        const long double d = static_cast<long double>(b) * b - 4.0L * a * static_cast<long double>(c);
        if (!(d >= 0.0L))
            continue;  // spans of unlit rows keep what they held
        const long double root = std::sqrt(d);
        const float x1 = RoundToFloat((-b - root) / (2.0L * a) + shapeCenterX);
        const float x2 = RoundToFloat((-b + root) / (2.0L * a) + shapeCenterX);
        // The row crosses the ellipse, but wholly to the right or left of the image, so it stays
        // unlit.
        if (columnCount < x1 || x2 < 0.0f)
            continue;
        spanStart[y] = std::max(TruncToInt32(x1), 0);
        // Adding just under 1 before truncation rounds a fractional end up: 24.3 becomes 25 while
        // 24 stays 24. The limits then keep the span within 0..columnCount.
        spanEnd[y] = std::min(TruncToInt32(static_cast<long double>(x2) + 0.9990000128746033L), columnCount);
        rowLit[y] = 1;
    }
}
