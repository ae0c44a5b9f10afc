// The cone light's gel projection: a gel image projected through the cone onto the image plane, as
// a slide in a spotlight. The gel's rows follow the angle of elevation inside the cone along the
// light's direction (the cone's full angle spans the gel's height); its columns follow the position
// across the ellipse, scaled so that each chord of the ellipse spans the chord of the gel's
// inscribed circle at the same gel row.
#include <algorithm>
#include <cmath>

#include "effect/cone_light.h"
#include "effect/light_math.h"
#include "effect/owned_lookup_table.h"
#include "effect/strip_renderer.h"
#include "effect/warp_map.h"
#include "host/messages.h"
#include "memory_exception.h"

namespace {

// The product of a 24.8 value and a 16.16 factor: integer below 2048 pixels, floating point beyond.
// 64-bit: the integer form's product passes 32 bits for factors above 16.
int32_t Mul(int32_t a, int32_t b)
{
    if (a > -0x80000 && a < 0x80000)
        return SaturateToInt32((int64_t{a} * (b >> 4)) >> 12);
    return TruncToInt32(static_cast<long double>(a) * 1.52587890625e-05L * b);
}

// trunc(256 x factor x (i - position)) with the difference in extended precision.
int32_t Along(int32_t i, float position, float factor)
{
    return TruncToInt32(256.0L * factor * (static_cast<long double>(i) - position));
}

}  // namespace

void ConeLight::SetUpGelProjection(int32_t sampleModeIn)
{
    // 1. The gel sampler is the base's (made for gelSampled).
    // 2. Distances along and across the light's direction, per column and per row (24.8).
    const std::size_t columns = static_cast<std::size_t>(std::max<int32_t>(columnsPlusOne, 0));
    const std::size_t rows = static_cast<std::size_t>(std::max<int32_t>(rowsPlusOne, 0));
    columnAlong = FxNewArray<int32_t>(columns);
    columnAcross = FxNewArray<int32_t>(columns);
    columnAlongCentre = FxNewArray<int32_t>(columns);
    rowAcross = FxNewArray<int32_t>(rows);
    rowAlong = FxNewArray<int32_t>(rows);
    rowAlongCentre = FxNewArray<int32_t>(rows);
    for (std::size_t x = 0; x < columns; ++x) {
        const int32_t i = static_cast<int32_t>(x);
        columnAlong[x] = Along(i, lightX, axisCos);
        columnAcross[x] = Along(i, lightX, axisSin);
        columnAlongCentre[x] = Along(i, shapeCenterX, axisCos);
    }
    for (std::size_t y = 0; y < rows; ++y) {
        const int32_t i = static_cast<int32_t>(y);
        rowAcross[y] = Along(i, lightY, axisCos);
        rowAlong[y] = Along(i, lightY, axisSin);
        rowAlongCentre[y] = Along(i, shapeCenterY, axisSin);
    }

    // 3-5. The three tables, over the reach of the image along the direction.
    const long double angle = axisAngleRad;
    const long double lo = MinCornerProjection(*input, lightY, lightX, angle) - 1.0L;
    const long double hi = MaxCornerProjection(*input, lightY, lightX, angle) + 1.0L;
    gelRowTable = FxNew<OffsetLookupTable>(TruncToInt32(hi - lo + 1.0L));
    gelRowTable->FillGelRows(RoundToFloat(lo), *this, gelHeight);
    const long double lo2 = MinCornerProjection(*input, shapeCenterY, shapeCenterX, angle) - 1.0L;
    const long double hi2 = MaxCornerProjection(*input, shapeCenterY, shapeCenterX, angle) + 1.0L;
    lateralScaleTable = FxNew<OffsetLookupTable>(TruncToInt32(hi2 - lo2 + 1.0L));
    lateralScaleTable->FillLateralScale(RoundToFloat(lo2), *this, gelWidth);
    circleWidthTable = FxNew<OffsetLookupTable>(gelHeight);
    circleWidthTable->FillCircleWidths(static_cast<float>(gelHeight));
    // A table without storage has been announced; the light must not read it.
    if (!gelRowTable->ok || !lateralScaleTable->ok || !circleWidthTable->ok) {
        ready = 0;
        status = -108;
        return;
    }

    // 6. Sample mode 0: the whole gel resampled once at output size through a warp grid.
    if (sampleModeIn != 0)
        return;
    gelWarp = FxNew<WarpMap>(rowsPlusOne, columnsPlusOne);
    Rect bounds;
    output->GetBounds(bounds);
    resampledGel = FxNew<TQXWorld>(bounds);
    if (!gelWarp->ok || resampledGel->pixels == nullptr) {
        // Without them the light would read a gel that was never drawn.
        AlertOutOfMemory();
        ready = 0;
        status = -108;
        FxDeleteAndClear(gelWarp);
        return;
    }
    BuildGelWarp();
    if (gelWorld != nullptr && gelWorld->pixels != nullptr) {
        LightJob job(host, resampledGel, gelWorld, gelWarp, gelSampler, 1, 0, static_cast<SelectrixMask**>(nullptr),
                     0, 0.0f, nullptr);
        job.copyThrough = 0;
        job.Execute();
    }
    FxDeleteAndClear(gelWarp);
}

WarpNode ConeLight::GelPosition(int32_t y, int32_t x) const
{
    const int32_t a = SaturateToInt32(int64_t{rowAlong[y]} + columnAlong[x]);
    const int32_t v = SaturateToInt32(int64_t{gelCenterY} - gelRowTable->At(a));
    const int32_t b = SaturateToInt32(int64_t{rowAlongCentre[y]} + columnAlongCentre[x]);
    const int32_t r = lateralScaleTable->At(b);
    const int32_t c = SaturateToInt32(int64_t{rowAcross[y]} - columnAcross[x]);  // signed distance across
    const int32_t t = Mul(c, r);
    int32_t w = 0;
    if (v < 1)
        w = circleWidthTable->count > 0 ? circleWidthTable->data[0] : 0;
    else if (v < gelHeight256)
        w = circleWidthTable->AtDirect(v);
    else
        w = circleWidthTable->AtDirect(gelHeight256 - 1);
    return WarpNode{v, SaturateToInt32(int64_t{gelCenterX} + Mul(t, w))};
}

void ConeLight::FillGelRow(ArgbPixel* gelRow, int32_t y)
{
    if (gelRowTable == nullptr || gelSampler == nullptr)
        return;
    for (int32_t x = spanStart[y]; x < spanEnd[y]; ++x) {
        const WarpNode p = GelPosition(y, x);
        gelRow[x] = p.v > 0 && p.v < gelHeight256 ? gelSampler->Sample(p.v, p.h) : BlackPixel;
    }
}

uint32_t ConeLight::GelLumaAt(int32_t y, int32_t x) const
{
    if (sampleMode == SampleMode::Resampled)
        return resampledGel != nullptr && resampledGel->pixels != nullptr ? LumaOf(RowAt(*resampledGel, y)[x]) : 0;
    if (gelRowTable == nullptr || gelSampler == nullptr)
        return 0;
    const WarpNode p = GelPosition(y, x);
    return LumaOf(p.v > 0 && p.v < gelHeight256 ? gelSampler->Sample(p.v, p.h) : BlackPixel);
}

void ConeLight::BuildGelWarp()
{
    for (int32_t i = 0; i <= height; ++i)
        if ((i < height && rowLit[i]) || (i > 0 && rowLit[i - 1]))
            BuildGelWarpRow(i);
}

void ConeLight::BuildGelWarpRow(int32_t i)
{
    int32_t s = 0;
    int32_t e = 0;
    if (i < height && rowLit[i]) {
        s = spanStart[i];
        e = spanEnd[i];
        if (i < height - 1 && rowLit[i + 1]) {
            s = std::min(s, spanStart[i + 1]);
            e = std::max(e, spanEnd[i + 1]);
        }
        // Pixel row i - 1 reads this node row as its bottom edge: where the ellipse narrows
        // downward its wider span must be covered too, or its outer pixels are never resampled.
        if (i > 0 && rowLit[i - 1]) {
            s = std::min(s, spanStart[i - 1]);
            e = std::max(e, spanEnd[i - 1]);
        }
    } else {
        s = spanStart[i - 1];
        e = spanEnd[i - 1];
    }
    gelWarp->first[i] = s;
    gelWarp->last[i] = e;
    gelWarp->built[i] = 1;
    WarpNode* row = gelWarp->Row(i);
    for (int32_t x = s; x <= e; ++x)
        row[x] = GelPosition(i, x);
}
