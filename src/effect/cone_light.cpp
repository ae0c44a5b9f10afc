// The cone light: construction, the angular profile and distance falloff, the span scans and the
// alpha modes of the row output. The gel projection is in cone_gel.cpp.
#include "effect/cone_light.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

#include "effect/light_math.h"
#include "effect/owned_lookup_table.h"
#include "effect/shape_curve.h"
#include "effect/warp_map.h"
#include "host/messages.h"
#include "image/pixel_math.h"
#include "memory_exception.h"

ArccosTable AcosTable;

namespace {

constexpr long double kRadiansPerDegree = 0.01745329238474369L;  // pi / 180 as a float32
constexpr long double kFractionOf16_16 = 1.52587890625e-05L;     // 1 / 65536
constexpr long double kDistanceBound = 134217728.0L;             // 2^27: 16 x squared distances fit 31 bits
constexpr double kRescaleTarget = 131533373.44;                  // 0.98 x 2^27

// The spline knots of the cone's profile: the band light's, with the last knot 0.8.
constexpr float kConeLastKnot = 0.8f;

LightBlendParams ConeBlendParams(float intensityIn, int32_t gelModeIn)
{
    LightBlendParams params;
    params.lightColor = BlackPixel;
    params.ambient = 100.0f;
    params.intensity = intensityIn;
    params.applyMode = 0;
    params.mix = 100.0f;
    params.shadowTransparent = 0;
    params.gelMode = gelModeIn >= 0 && gelModeIn <= 4 ? static_cast<GelMode>(gelModeIn) : GelMode::None;
    return params;
}

// Sample modes outside 0..2 read the gel bilinearly, as the gel sampler treats them.
SampleMode ConeSampleMode(int32_t mode)
{
    return mode == 0 ? SampleMode::Resampled : mode == 2 ? SampleMode::Nearest : SampleMode::Bilinear;
}

bool IsPositiveZero(float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits == 0;
}

// floor(sqrt(s)) by the bitwise integer method.
uint32_t IntegerSqrt(uint32_t s)
{
    uint32_t bit = 1u << 30;
    uint32_t root = 0;
    while (bit != 0) {
        if (root + bit <= s) {
            s -= root + bit;
            root = (root >> 1) + bit;
        } else {
            root >>= 1;
        }
        bit >>= 2;
    }
    return root;
}

// The lit alpha of each mode (a = input alpha, i = intensity 8.8), clamped into a byte.
template <ConeAlphaMode M>
inline uint8_t LitAlpha(int32_t a, int32_t i)
{
    int64_t v = 0;
    if constexpr (M == ConeAlphaMode::Replace)
        v = std::min<int64_t>(i, 255);
    else if constexpr (M == ConeAlphaMode::Invert)
        v = std::max<int64_t>(255 - int64_t{i}, 0);
    else if constexpr (M == ConeAlphaMode::Add)
        v = std::min<int64_t>(a + int64_t{i}, 255);
    else if constexpr (M == ConeAlphaMode::Subtract)
        v = std::max<int64_t>(a - int64_t{i}, 0);
    else if constexpr (M == ConeAlphaMode::Multiply)
        v = std::min<int64_t>((a * int64_t{i}) >> 8, 255);
    else
        v = 255 - (((255 - int64_t{a}) * (256 - std::min<int64_t>(i, 256))) >> 8);
    // Negative intensities (a negative intensity member) stay inside the byte too.
    return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

template <ConeAlphaMode M>
inline void UnlitRow(const ArgbPixel* in, ArgbPixel* out, int32_t count)
{
    if constexpr (M == ConeAlphaMode::Replace || M == ConeAlphaMode::Multiply)
        CopyRowClearAlpha(in, out, count);
    else if constexpr (M == ConeAlphaMode::Invert)
        CopyRowOpaque(in, out, count);
    else
        CopyRow(in, out, count);
}

// Fills out[s, e) with valueOf(x, P) for the axis profile P = profileAt(x), scanning in from both
// ends until P reaches 65536; everything between the two stops is at the full profile.
template <class ProfileAt, class ValueOf>
void ScanToFullProfile(int32_t* out, int32_t s, int32_t e, ProfileAt profileAt, ValueOf valueOf)
{
    int32_t x = s;
    for (; x < e; ++x) {
        const int32_t p = profileAt(x);
        out[x] = valueOf(x, p);
        if (p == 65536)
            break;
    }
    if (x >= e)
        return;
    const int32_t xf = x;
    int32_t xb = e - 1;
    for (; xb >= xf; --xb) {
        const int32_t p = profileAt(xb);
        out[xb] = valueOf(xb, p);
        if (p == 65536)
            break;
    }
    if (xb < xf)
        return;
    for (int32_t i = xb; i >= xf; --i)
        out[i] = valueOf(i, 65536);
}

template <ConeAlphaMode M>
void WriteConeRow(const ArgbPixel* in, ArgbPixel* out, int32_t width, bool lit, int32_t start, int32_t end,
                  const int32_t* intensities)
{
    if (!lit) {
        UnlitRow<M>(in, out, width);
        return;
    }
    UnlitRow<M>(in, out, start);
    for (int32_t x = start; x < end; ++x) {
        out[x] = in[x];
        out[x].alpha = LitAlpha<M>(in[x].alpha, intensities[x]);
    }
    UnlitRow<M>(in + end, out + end, width - end);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Free functions

uint32_t LumaOf(ArgbPixel p) { return GelLuma(p); }

uint32_t FixedSqrt(uint32_t v)
{
    return IntegerSqrt(v) << 6;
}

void FillOpaqueBlack(ArgbPixel* row, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        row[i] = BlackPixel;
}

long double FarthestCornerDistanceSq(int32_t h, int32_t w, long double y0, long double x0, long double z)
{
    long double best = 0.0L;
    for (int32_t cy : {0, h})
        for (int32_t cx : {0, w}) {
            const long double dy = cy - y0;
            const long double dx = cx - x0;
            best = std::max(best, dy * dy + dx * dx + z * z);
        }
    return best;
}

namespace {

template <class Pick>
long double CornerProjection(const TQXWorld& world, long double y0, long double x0, long double a, Pick pick)
{
    const long double c = std::cos(a);
    const long double s = std::sin(a);
    bool firstCorner = true;
    long double best = 0.0L;
    for (int32_t cy : {0, static_cast<int32_t>(world.height)})
        for (int32_t cx : {0, static_cast<int32_t>(world.width)}) {
            const long double p = (cx - x0) * c + (cy - y0) * s;
            best = firstCorner ? p : pick(best, p);
            firstCorner = false;
        }
    return best;
}

}  // namespace

long double MaxCornerProjection(const TQXWorld& world, long double y0, long double x0, long double a)
{
    return CornerProjection(world, y0, x0, a, [](long double b, long double p) { return std::max(b, p); });
}

long double MinCornerProjection(const TQXWorld& world, long double y0, long double x0, long double a)
{
    return CornerProjection(world, y0, x0, a, [](long double b, long double p) { return std::min(b, p); });
}

void ArccosTable::Fill()
{
    if (filled)
        return;
    const long double stepF = 0.004999999888241291L;  // 0.005 as a float32
    for (int32_t k = 0; k <= 400; ++k) {
        const long double x = std::min(static_cast<long double>(k - 200) * stepF, 1.0L);
        entries[k] = TruncToInt32(65536.0L * std::acos(x));
    }
    step = 0.005f;
    entries[401] = entries[400];
    scale = 200.0f;
    offset = 1.0f;
    filled = 1;
}

// ---------------------------------------------------------------------------------------------
// ConeLight

ConeLight::ConeLight(HostServices* hostServices, TQXWorld* inputWorld, TQXWorld* outputWorld,
                     uint8_t fieldRenderingIn, ConePoint light, ConePoint target, float lightHeightIn,
                     float coneAngleDegrees, float intensityIn, float edgeBlend, float edgeWidthIn,
                     int32_t alphaModeIn, int32_t gelModeIn, TQXWorld* gelWorldIn, int32_t sampleModeIn)
    : LightRenderer(hostServices, inputWorld, outputWorld, ConeBlendParams(intensityIn, gelModeIn),
                    ConeSampleMode(sampleModeIn), gelWorldIn)
{
    alphaMode = alphaModeIn;
    try {
        // 1. The ellipse, made on its own and taken over: its geometry and its span arrays (rows
        //    0..height) become this object's SpanShape part, which frees them (ownsSpans 1).
        {
            SpanShape ellipse(output->height, output->width, fieldRenderingIn, light.y, light.x, target.y, target.x,
                              lightHeightIn, coneAngleDegrees, 0);
            ReleaseSpans();
            fieldRendering = ellipse.fieldRendering;
            spanSemiMinor = ellipse.spanSemiMinor;
            axisRatio = ellipse.axisRatio;
            rowCount = ellipse.rowCount;
            columnCount = ellipse.columnCount;
            eccentricity = ellipse.eccentricity;
            latusRectum = ellipse.latusRectum;
            focus1Y = ellipse.focus1Y;
            focus1X = ellipse.focus1X;
            focus2Y = ellipse.focus2Y;
            focus2X = ellipse.focus2X;
            shapeCenterY = ellipse.shapeCenterY;
            shapeCenterX = ellipse.shapeCenterX;
            axisAngleRad = ellipse.axisAngleRad;
            tiltRad = ellipse.tiltRad;
            tiltDeg16_16 = ellipse.tiltDeg16_16;
            axisAngleDeg = ellipse.axisAngleDeg;
            majorAxis = ellipse.majorAxis;
            minorAxis = ellipse.minorAxis;
            semiMajor = ellipse.semiMajor;
            semiMinor = ellipse.semiMinor;
            majorSq = ellipse.majorSq;
            minorSq = ellipse.minorSq;
            semiMajorSq = ellipse.semiMajorSq;
            semiMinorSq = ellipse.semiMinorSq;
            axisAngleDeg24_8 = ellipse.axisAngleDeg24_8;
            preparedSemiMajorSq = ellipse.preparedSemiMajorSq;
            preparedSemiMinorSq = ellipse.preparedSemiMinorSq;
            preparedAxisProduct = ellipse.preparedAxisProduct;
            lightHeight = ellipse.lightHeight;
            lightY = ellipse.lightY;
            lightX = ellipse.lightX;
            coneAngleRad = ellipse.coneAngleRad;
            targetY = ellipse.targetY;
            targetX = ellipse.targetX;
            unitX = ellipse.unitX;
            unitY = ellipse.unitY;
            unitZ = ellipse.unitZ;
            farReach = ellipse.farReach;
            nearReach = ellipse.nearReach;
            centerDistance = ellipse.centerDistance;
            spanStart = std::exchange(ellipse.spanStart, nullptr);
            spanEnd = std::exchange(ellipse.spanEnd, nullptr);
            rowLit = std::exchange(ellipse.rowLit, nullptr);
            columnDistSq = std::exchange(ellipse.columnDistSq, nullptr);
            ownsSpans = 1;
            if (!ellipse.ready || rowLit == nullptr)
                ready = 0;
        }
        // The colour channels come from the input row by row: it must cover the output.
        if (input->width < output->width || input->height < output->height || input->pixels == nullptr ||
            output->pixels == nullptr)
            ready = 0;
        if (!ready)
            return;

        // 2. Fixed blend settings (the base took them from ConeBlendParams), the output's size.
        width = output->width;
        height = output->height;
        halfAngle = RoundToFloat(kRadiansPerDegree * coneAngleDegrees * 0.5L);
        twoPartEdge = IsPositiveZero(edgeBlend) ? 0 : 1;
        edgeWidth = edgeWidthIn;
        ringMode = 0;
        shapeKnots[10] = kConeLastKnot;

        // 3, 4.
        AcosTable.Fill();
        profileTable.count = 2049;
        profileTable.capacity = 2051;
        profileTable.data = profileStorage;

        // 6. The distance falloff sums 16 x squared distances in 32 bits, so its distances stay
        //    below sqrt(2^27) pixels: when the farthest corner lies beyond, every distance the
        //    falloff measures (across the columns, down the rows and the height) shrinks by one
        //    factor that brings that corner just inside. The cosine of the slant is a ratio of
        //    two of them and keeps its value. The ellipse, the angular profile and the gel
        //    projection measure the light where it is.
        long double h = lightHeightIn;
        const long double d = FarthestCornerDistanceSq(output->height, output->width, lightY, lightX, h);
        falloffScale = 1.0;
        if (d > kDistanceBound) {
            falloffScale = RoundToDouble(std::sqrt(kRescaleTarget / d));  // d is a squared length
            h *= falloffScale;
        }

        // 7. z in 24.8; for h >= 0 the falloff height is z rounded down to a multiple of 64.
        const int32_t z = TruncToInt32(256.0L * h);
        const int64_t z6 = z >> 6;
        heightTerm = static_cast<int32_t>(std::min<int64_t>(z6 * z6, 0x7FFFFFFF));
        falloffHeight = static_cast<int32_t>(
            std::min(static_cast<uint32_t>(z), FixedSqrt(static_cast<uint32_t>(heightTerm))));

        // 9. The spot profile.
        const long double s = edgeWidth;
        const long double t = edgeBlend;
        const long double e = t >= 0.0L ? s + (1.0L - s) * t : t;  // -0.0 counts as >= 0
        wideEdgeWidth = RoundToFloat(e);
        // A zero-width edge has no wide part: all weight on the narrow edge.
        narrowWeight = RoundToFloat(e != 0.0L ? 1.0L - ((e - s) * 0.5L) / e : 1.0L);
        wideWeight = RoundToFloat(1.0L - narrowWeight);
        const long double m = std::min(std::max(std::fabs(e), std::fabs(s)), 0.9990000128746033L);
        fullBelow = RoundToFloat(1.0L - m);
        narrowStart = RoundToFloat(1.0L - s);

        // 10. The ring (a negative edge blend; -0.0 is not one).
        if (t < 0.0L) {
            ringMode = 1;
            long double inner = -t - (1.0L - t) * s;
            const long double halfRest = (1.0L - inner) * 0.5L;
            const long double widthR = s < halfRest ? s : halfRest;
            edgeWidth = RoundToFloat(widthR);
            long double full = inner + static_cast<long double>(edgeWidth);
            inner = std::max(inner, 0.0L);
            full = std::max(full, 0.0L);
            ringInner = RoundToFloat(inner);
            ringFull = RoundToFloat(full);
            ringOuter = RoundToFloat(1.0L - static_cast<long double>(edgeWidth));
        }

        // 11. The profile table at 2049 steps per unit of the cosine.
        for (int32_t i = 0; i <= 2049; ++i) {
            const float c = RoundToFloat(i * 0.00048804294783622026L);
            profileStorage[i] = ringMode ? RingProfile(c) : SpotProfile(c);
        }
        profileStorage[2050] = profileStorage[2049];
        profileTable.filled = 1;

        // 12, 14, 15: the intensity row, the gel colour row and the gel geometry are the base's.
        // 13. The columns' share of the squared distance.
        const std::size_t columns = static_cast<std::size_t>(std::max<int32_t>(columnsPlusOne, 0));
        const std::size_t rows = static_cast<std::size_t>(std::max<int32_t>(rowsPlusOne, 0));
        columnFalloff = FxNewArray<int32_t>(columns);
        for (std::size_t x = 0; x < columns; ++x) {
            const long double dx = (static_cast<long double>(x) - lightX) * falloffScale;
            columnFalloff[x] = TruncToInt32(16.0L * dx * dx);
        }

        // 16.
        axisSin = RoundToFloat(std::sin(static_cast<long double>(axisAngleRad)));
        axisCos = RoundToFloat(std::cos(static_cast<long double>(axisAngleRad)));

        // 17.
        lightToColumn = FxNewArray<float>(columns);
        lightToColumnSq = FxNewArray<float>(columns);
        lightToRow = FxNewArray<float>(rows);
        lightToRowSq = FxNewArray<float>(rows);
        for (std::size_t x = 0; x < columns; ++x) {
            const long double dx = static_cast<long double>(lightX) - static_cast<long double>(x);
            lightToColumn[x] = RoundToFloat(dx);
            lightToColumnSq[x] = RoundToFloat(dx * dx);
        }
        for (std::size_t y = 0; y < rows; ++y) {
            const long double dy = static_cast<long double>(lightY) - static_cast<long double>(y);
            lightToRow[y] = RoundToFloat(dy);
            lightToRowSq[y] = RoundToFloat(dy * dy);
        }
        heightSq = RoundToFloat(static_cast<long double>(lightHeight) * lightHeight);

        // 18.
        if (gelSampled)
            SetUpGelProjection(sampleModeIn);
    } catch (...) {
        ReleaseConeBuffers();
        throw;
    }
}

ConeLight::~ConeLight()
{
    ReleaseConeBuffers();
}

void ConeLight::ReleaseConeBuffers()
{
    FxDeleteArray(columnFalloff);
    FxDeleteArray(lightToColumn);
    FxDeleteArray(lightToColumnSq);
    FxDeleteArray(lightToRow);
    FxDeleteArray(lightToRowSq);
    FxDeleteArray(columnAlong);
    FxDeleteArray(columnAcross);
    FxDeleteArray(columnAlongCentre);
    FxDeleteArray(rowAcross);
    FxDeleteArray(rowAlong);
    FxDeleteArray(rowAlongCentre);
    columnFalloff = nullptr;
    lightToColumn = lightToColumnSq = lightToRow = lightToRowSq = nullptr;
    columnAlong = columnAcross = columnAlongCentre = nullptr;
    rowAcross = rowAlong = rowAlongCentre = nullptr;
    FxDelete(gelRowTable);
    FxDelete(lateralScaleTable);
    FxDelete(circleWidthTable);
    gelRowTable = lateralScaleTable = circleWidthTable = nullptr;
    FxDeleteAndClear(gelWarp);
    FxDeleteAndClear(resampledGel);
}

long double ConeLight::AngleRatio(float c) const
{
    const long double position =
        (static_cast<long double>(c) + AcosTable.offset) * static_cast<long double>(AcosTable.scale) * 65536.0L;
    // Cosines outside -1 .. 1 (rounding) read the table's ends.
    const int32_t k = std::clamp<int32_t>(TruncToInt32(position), 0, 400 * 65536);
    const int32_t i = (k >> 16) & 0xFFFF;
    const int32_t f = (k & 0xFFFF) >> 8;
    const int32_t a = ((256 - f) * AcosTable.entries[i] + f * AcosTable.entries[i + 1]) >> 8;
    if (!(halfAngle > 0.0f))
        return 2.0L;  // a cone without width lights nothing
    return a * kFractionOf16_16 / halfAngle;
}

int32_t ConeLight::SpotProfile(float c) const
{
    const long double l = AngleRatio(c);
    if (l >= 1.0L)
        return 0;
    if (l < fullBelow)
        return 65536;
    auto spline = [this](long double v) { return CatmullRomSpline(RoundToFloat(v), 11, shapeKnots); };
    long double v = 0.0L;
    if (!twoPartEdge) {
        v = spline((1.0L - l) / edgeWidth);
    } else {
        const long double wide = spline((1.0L - l) / wideEdgeWidth);
        if (l <= narrowStart)
            v = wide * wideWeight + narrowWeight;
        else
            v = spline((1.0L - l) / edgeWidth) * narrowWeight + wide * wideWeight;
    }
    v = std::clamp(v, 0.0L, 1.0L);
    return TruncToInt32(v * 65536.0L);
}

int32_t ConeLight::RingProfile(float c) const
{
    const long double l = AngleRatio(c);
    if (l >= 1.0L || l < ringInner)
        return 0;
    auto spline = [this](long double v) { return CatmullRomSpline(RoundToFloat(v), 11, shapeKnots); };
    long double v = 1.0L;
    if (l <= ringFull)
        v = spline((l - ringInner) / (static_cast<long double>(ringFull) - ringInner));
    else if (l < ringOuter)
        return 65536;
    else
        v = spline((1.0L - l) / edgeWidth);
    v = std::clamp(v, 0.0L, 1.0L);
    return TruncToInt32(v * 65536.0L);
}

int32_t ConeLight::AxisProfileAt(int32_t y, int32_t x) const
{
    const long double sum = static_cast<long double>(heightSq) + lightToColumnSq[x] + lightToRowSq[y];
    long double c = 0.0L;
    if (sum > 0.0L) {
        const long double inv = 1.0L / std::sqrt(sum);
        c = unitX * lightToColumn[x] * inv + unitY * lightToRow[y] * inv -
            static_cast<long double>(unitZ) * lightHeight * inv;
    }
    // The table covers the cosines 0..1: rays more than 90 degrees off the axis read entry 0.
    const int32_t t = std::clamp<int32_t>(TruncToInt32(65536.0L * c), 0, 65536);
    const int32_t j = 8 * t;
    const int32_t i = j >> 8;
    const int32_t f = j & 255;
    const int32_t* table = profileTable.data;
    return table[i] + ((f * (table[i + 1] - table[i])) >> 8);
}

int32_t ConeLight::DistanceFalloff(int32_t rowTerm, int32_t columnTerm, int32_t factor) const
{
    // 16 x the squared distance from the pixel to the light (32 bits unsigned, saturated).
    const uint64_t sum = uint64_t{static_cast<uint32_t>(rowTerm)} + static_cast<uint32_t>(columnTerm) +
                         static_cast<uint32_t>(heightTerm);
    const uint32_t d = IntegerSqrt(static_cast<uint32_t>(std::min<uint64_t>(sum, 0xFFFFFFFFu))) << 6;
    int64_t q = 0;
    const int64_t fh = falloffHeight;
    if (d == 0)
        q = 0;  // only when the light is less than a quarter pixel high: the falloff height is 0 too
    else if (d < 0x4000)
        q = (fh << 16) / d;
    else if (d < 0x10000)
        q = (fh * 16384) / ((d + 3) >> 2);
    else if (d < 0x40000)
        q = (fh * 4096) / ((d + 15) >> 4);
    else
        q = TruncToInt32(static_cast<long double>(RoundToDouble(fh * 65536.0L / d)));
    // 64-bit: an intensity member above 32767 would overflow the 32-bit products.
    return SaturateToInt32((((q * intensity) >> 15) * factor) >> 16);
}

void ConeLight::ComputeIntensityRow(int32_t y, int32_t* intensities)
{
    const int32_t s = spanStart[y];
    const int32_t e = spanEnd[y];
    long double dy = (static_cast<long double>(y) - lightY) * falloffScale;
    if (fieldRendering)
        dy *= 2.0L;
    const int32_t rowTerm = TruncToInt32(16.0L * dy * dy);
    if (gelMode == GelMode::LumaGel)
        ConeLumaGelSpan(intensities, s, e, rowTerm, y);
    else
        ConeIntensitySpan(intensities, s, e, rowTerm, y);
}

void ConeLight::ConeIntensitySpan(int32_t* out, int32_t s, int32_t e, int32_t rowTerm, int32_t y)
{
    auto value = [&](int32_t x, int32_t factor) { return DistanceFalloff(rowTerm, columnFalloff[x], factor); };
    if (!ringMode) {
        ScanToFullProfile(out, s, e, [&](int32_t at) { return AxisProfileAt(y, at); }, value);
        return;
    }
    int32_t x = s;
    int32_t prev = 0;
    for (; x < e; ++x) {
        const int32_t p = AxisProfileAt(y, x);
        out[x] = value(x, p);
        if (p == 0 && prev != 0)
            break;
        prev = out[x];
    }
    if (x >= e)
        return;
    const int32_t xf = x;
    int32_t xb = e - 1;
    prev = 0;
    for (; xb >= xf; --xb) {
        const int32_t p = AxisProfileAt(y, xb);
        out[xb] = value(xb, p);
        if (p == 0 && prev != 0)
            break;
        prev = out[xb];
    }
    if (xb < xf)
        return;
    std::fill(out + xf, out + xb + 1, 0);  // the hole of the ring
}

void ConeLight::ConeLumaGelSpan(int32_t* out, int32_t s, int32_t e, int32_t rowTerm, int32_t y)
{
    auto value = [&](int32_t x, uint32_t factor) {
        return DistanceFalloff(rowTerm, columnFalloff[x], static_cast<int32_t>(factor));
    };
    auto gelFactor = [&](int32_t x, int32_t p) {
        return (static_cast<uint32_t>(p) * GelLumaAt(y, x)) >> 16;
    };
    if (!ringMode) {
        // At the full profile the factor is the gel's luma itself.
        ScanToFullProfile(out, s, e, [&](int32_t at) { return AxisProfileAt(y, at); },
                          [&](int32_t at, int32_t p) { return value(at, gelFactor(at, p)); });
        return;
    }
    int32_t x = s;
    // Ring: each scan stops before the first pixel of the hole (P 0 after a P that was not 0).
    int32_t prevP = 0;
    for (; x < e; ++x) {
        const int32_t p = AxisProfileAt(y, x);
        if (p == 0 && prevP != 0)
            break;
        out[x] = value(x, gelFactor(x, p));
        prevP = p;
    }
    if (x >= e)
        return;
    const int32_t xf = x;
    int32_t xb = e - 1;
    prevP = 0;
    for (; xb >= xf; --xb) {
        const int32_t p = AxisProfileAt(y, xb);
        if (p == 0 && prevP != 0)
            break;
        out[xb] = value(xb, gelFactor(xb, p));
        prevP = p;
    }
    if (xb < xf)
        return;
    std::fill(out + xf, out + xb + 1, 0);
}

void ConeLight::RenderRow(int32_t y)
{
    if (!ready || y < 0 || y >= height)
        return;
    const bool lit = rowLit[y] != 0;
    if (lit) {
        ComputeIntensityRow(y, intensityRow);
        if (gelMode == GelMode::LumaMatte)
            ApplyLumaMatte(y, intensityRow);
    }
    const ArgbPixel* in = RowAt(*input, y);
    ArgbPixel* out = RowAt(*output, y);
    const int32_t s = lit ? spanStart[y] : 0;
    const int32_t e = lit ? spanEnd[y] : 0;
    using RowWriter = void (*)(const ArgbPixel*, ArgbPixel*, int32_t, bool, int32_t, int32_t, const int32_t*);
    static constexpr RowWriter kWriters[] = {
        &WriteConeRow<ConeAlphaMode::Replace>,  &WriteConeRow<ConeAlphaMode::Invert>,
        &WriteConeRow<ConeAlphaMode::Add>,      &WriteConeRow<ConeAlphaMode::Subtract>,
        &WriteConeRow<ConeAlphaMode::Multiply>, &WriteConeRow<ConeAlphaMode::Screen>,
    };
    if (alphaMode < 0 || alphaMode >= static_cast<int32_t>(std::size(kWriters)))
        return;  // other modes write nothing
    kWriters[alphaMode](in, out, width, lit, s, e, intensityRow);
}
