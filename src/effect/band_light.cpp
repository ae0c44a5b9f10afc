#include "effect/band_light.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "effect/gel_rows.h"
#include "effect/light_math.h"
#include "effect/profile_rows.h"
#include "image/lookup_table.h"
#include "effect/shape_curve.h"
#include "filters/edge_light_filter.h"
#include "image/cpu_features.h"
#include "image/int_plane.h"
#include "filters/masked_box_blur.h"
#include "host/host_services.h"
#include "host/messages.h"
#include "image/pixel_math.h"
#include "image/tqx_world.h"
#include "memory_exception.h"
#include "select/selectrix_mask.h"
#include "workers/band_runner.h"

namespace {

// pi / 180 as a float32, the factor the light turns degrees into radians with.
constexpr float kRadiansPerDegree = 0.017453292f;

// The gel row offset (24.8) of a distance across the band: (a x (gelScale >> 4)) >> 12 for
// |a| < 2^19, else trunc(a / 65536 x gelScale). Widened, as the product passes 32 bits for narrow
// bands on tall gels.
inline int64_t GelOffset(int64_t across, int32_t gelScale)
{
    if (std::llabs(across) < 524288)
        return (across * (gelScale >> 4)) >> 12;
    return TruncToInt32(static_cast<long double>(across) / 65536.0L * gelScale);
}

// k = trunc(num x 65536.0 / den) of a soft edge too wide for the fixed divisor.
int32_t WideProfileK(int32_t num, int32_t den)
{
    return TruncToInt32(num * 65536.0L / den);
}

}  // namespace

BandLight::BandLight(HostServices* hostServices, TQXWorld* inputWorld, TQXWorld* outputWorld, LightParams params,
                     LightBlendParams blend, TQXWorld* gelWorldIn, SampleMode sampleModeIn, SelectrixMask** maskList,
                     int32_t maskCountIn)
    : LightRenderer(hostServices, inputWorld, outputWorld, blend, sampleModeIn, gelWorldIn)
{
    centerY = params.centerY;
    centerX = params.centerX;
    coneHalfWidth = params.coneHalfWidth;
    centerFraction = params.centerFraction;
    shape = params.shape;
    edgeChannel = params.edgeChannel;
    edgeDirection = params.edgeDirection;
    edgeIntensity = params.edgeIntensity;
    edgeThreshold = params.edgeThreshold;
    edgePreBlur = params.edgePreBlur;
    edgePostBlur = params.edgePostBlur;
    viewEdgesOnly = params.viewEdgesOnly;
    maskCount = maskList == nullptr ? 0 : std::clamp<int32_t>(maskCountIn, 0, kMaxMasks);
    directionRadians = RoundToFloat(static_cast<long double>(params.direction) * kRadiansPerDegree);
    try {
        // trunc(edgeIntensity x (40 x postBlur / input width + 1)); a layer without width adds nothing.
        edgeStrength = width > 0 ? TruncToInt32(static_cast<long double>(edgeIntensity) *
                                                (40.0L * edgePostBlur / width + 1.0L))
                                 : 0;
        sinDir = RoundToFloat(std::sin(static_cast<long double>(directionRadians)));
        cosDir = RoundToFloat(std::cos(static_cast<long double>(directionRadians)));

        // The soft edge stays at least 2 pixels wide whenever the band is.
        innerHalfWidth = RoundToFloat(static_cast<long double>(coneHalfWidth) * centerFraction);
        if (static_cast<long double>(coneHalfWidth) - innerHalfWidth < 2.0L)
            innerHalfWidth = RoundToFloat(std::max(static_cast<long double>(coneHalfWidth) - 2.0L, 0.0L));
        innerHalfWidth256 = TruncToInt32(256.0L * innerHalfWidth);
        outerHalfWidth256 = TruncToInt32(256.0L * coneHalfWidth);
        softWidth256 = SaturateToInt32(int64_t{outerHalfWidth256} - innerHalfWidth256);

        if (host->GetQualityLevel() != 2) {
            centerX = RoundToFloat(centerX - 0.5L);
            centerY = RoundToFloat(centerY - 0.5L);
        }
        std::copy(maskList, maskList + maskCount, masks);

        if (params.falloffDistance < 100.0f) {
            const long double f = params.falloffDistance;
            const long double length = 1.0L + output->width * (f * f + f) / 640.0L;
            if (length < 8388608.0L) {
                falloffLength = TruncToInt32(256.0L * length);
                falloffOn = 1;
                // The farthest corner behind the centre; none behind: no falloff.
                const long double corners[4][2] = {{0, 0}, {0, static_cast<long double>(height)},
                                                   {static_cast<long double>(width), static_cast<long double>(height)},
                                                   {static_cast<long double>(width), 0}};
                long double m = -HUGE_VALL;
                for (const auto& corner : corners) {
                    const long double behind = -(corner[0] - centerX) * cosDir - (corner[1] - centerY) * sinDir;
                    m = std::max(m, behind);
                }
                if (m < 0.0L)
                    falloffOn = 0;
                else
                    falloffCount = std::min(TruncToInt32(m), TruncToInt32(length)) + 2;
            }
        }

        if (edgeIntensity != 0.0f) {
            // With room for the blurred input and the blurs' row passes; BuildEdgeMap writes every value.
            edgeMap = FxNew<IntPlane>(height, width, host->IsInterlaced(), true, true);
            edgesOn = 1;
            edgesFromAlpha = edgeChannel == EdgeChannel::Alpha;
        }

        // Row spans. The ends are clamped into [-1, width] before the conversion: at directions such
        // as 180 or 360 degrees the float32 sine is not exactly 0, the crossing column lies millions of
        // pixels away, and the row is simply unlit.
        for (int32_t y = 0; y < height; ++y) {
            const long double dy = static_cast<long double>(y) - centerY;
            int32_t start = -1, end = -1;
            uint8_t lit = 0;
            if (coneHalfWidth <= 0.0f) {
                // unlit
            } else if (sinDir == 0.0f) {
                if (std::fabs(dy) <= coneHalfWidth + 1.0L) {
                    start = 0;
                    end = width;
                    lit = 1;
                }
            } else {
                const long double xc = dy * cosDir / sinDir + centerX;
                const long double w = (coneHalfWidth + 1.0L) / std::fabs(static_cast<long double>(sinDir));
                const long double lo = std::clamp<long double>(std::max(xc - w, 0.0L), -1.0L, width);
                const long double hi = std::clamp<long double>(std::min(xc + w, static_cast<long double>(width)), -1.0L,
                                                               width);
                if (lo == lo && hi == hi) {
                    start = static_cast<int32_t>(lo);
                    end = static_cast<int32_t>(hi);
                    lit = start < width && end >= 0;
                }
            }
            spanStart[y] = start;
            spanEnd[y] = end;
            rowLit[y] = lit;
        }

        const std::size_t cols = static_cast<std::size_t>(std::max<int32_t>(width, 0));
        columnCos = FxNewArray<int32_t>(cols);
        columnSin = FxNewArray<int32_t>(cols);
        for (int32_t x = 0; x < width; ++x) {
            const long double dx = static_cast<long double>(x) - centerX;
            columnSin[x] = TruncToInt32(sinDir * dx * 256.0L);
            columnCos[x] = TruncToInt32(dx * cosDir * 256.0L);
        }
        int64_t bound = 0;
        for (int32_t x = 0; x < width; ++x)
            bound = std::max<int64_t>(bound, std::llabs(columnSin[x]));
        columnSinBound = SaturateToInt32(bound);
        if (gelSampler != nullptr && gelSampler->ok && sampleMode != SampleMode::Resampled)
            gelColumn = FxNew<GelColumn>(*gelSampler, gelCenterX);

        // No cone, no lit row: nothing reads the gel scale then.
        gelScale = coneHalfWidth > 0.0f ? TruncToInt32(static_cast<long double>(gelHalfHeight) / coneHalfWidth * 65536.0L)
                                        : 0;

        shapeTableHandle = FxNew<LookupTable>();
        shapeTableHandle->count = kShapeCount;
        shapeTableHandle->capacity = kShapeCount + 2;
        shapeTableHandle->filled = 1;
        shapeTableHandle->data = shapeTable;
        if (falloffOn) {
            falloffTable = FxNewArray<int32_t>(static_cast<std::size_t>(falloffCount) + 2);
            falloffTableHandle = FxNew<LookupTable>();
            falloffTableHandle->count = falloffCount;
            falloffTableHandle->capacity = falloffCount + 2;
            falloffTableHandle->filled = 1;
            falloffTableHandle->data = falloffTable;
        }
        BuildShapeTables();

        if (softWidth256 > 0 && softWidth256 < 0x40000) {
            const int32_t den = softWidth256;
            profileShift = den < 0x4000 ? 16 : den < 0x10000 ? 14 : 12;
            profileDivisor = static_cast<uint32_t>(den < 0x4000 ? den : den < 0x10000 ? (den + 3) >> 2 : (den + 15) >> 4);
            profileDivide = ExactDivider(profileDivisor);
        }
        BuildProfileTables();
        if (gelMode == GelMode::LumaGel && gelColumn != nullptr && profileValues != nullptr) {
            // Every distance inside the band's outer edge has its offset within this; beyond it the
            // rows' intensities are 0.
            const int64_t last = (int64_t{outerHalfWidth256} * (gelScale >> 4)) >> 12;
            if (outerHalfWidth256 > 0 && last < (int64_t{1} << 20))
                lumaByOffset = FxNew<LumaByOffset>(UseAvx2(), *gelColumn, gelCenterY, static_cast<int32_t>(last));
        }
    } catch (...) {
        ReleaseTables();
        throw;
    }

    // The intensity loop: gel branch, edges, edges into alpha, falloff.
    static constexpr IntensityRowFn kRows[2][2][2][2] = {
        {{{&BandLight::IntensityRow<false, false, false, false>, &BandLight::IntensityRow<false, false, false, true>},
          {&BandLight::IntensityRow<false, false, true, false>, &BandLight::IntensityRow<false, false, true, true>}},
         {{&BandLight::IntensityRow<false, true, false, false>, &BandLight::IntensityRow<false, true, false, true>},
          {&BandLight::IntensityRow<false, true, true, false>, &BandLight::IntensityRow<false, true, true, true>}}},
        {{{&BandLight::IntensityRow<true, false, false, false>, &BandLight::IntensityRow<true, false, false, true>},
          {&BandLight::IntensityRow<true, false, true, false>, &BandLight::IntensityRow<true, false, true, true>}},
         {{&BandLight::IntensityRow<true, true, false, false>, &BandLight::IntensityRow<true, true, false, true>},
          {&BandLight::IntensityRow<true, true, true, false>, &BandLight::IntensityRow<true, true, true, true>}}},
    };
    intensityRowFn = kRows[gelMode == GelMode::LumaGel][edgesOn != 0][edgesFromAlpha != 0][falloffOn != 0];
}

BandLight::~BandLight()
{
    ReleaseTables();
}

void BandLight::ReleaseTables()
{
    FxDeleteArrayAndClear(shapeByDistance);
    FxDeleteArrayAndClear(profileValues);
    FxDeleteAndClear(lumaByOffset);
    FxDeleteAndClear(gelColumn);
    FxDeleteArrayAndClear(columnSin);
    FxDeleteArrayAndClear(columnCos);
    FxDeleteAndClear(edgeMap);
    FxDeleteAndClear(shapeTableHandle);
    FxDeleteAndClear(falloffTableHandle);
    FxDeleteArrayAndClear(falloffTable);
}

// ---------------------------------------------------------------------------------------------
// Shape curve

void BandLight::BuildShapeTables()
{
    WorkerPool* pool = host != nullptr ? host->ownPool : nullptr;
    FillShapeTable(shapeTable, shape, shapeKnots, pool);
    if (falloffOn)
        FillFalloffTable(falloffTable, falloffCount, falloffLength, shape, shapeKnots, pool);
}

int32_t BandLight::ShapeValue(float t) const
{
    return ShapeDirectValue(shape, t, shapeKnots);
}

int32_t BandLight::SplineShapeValue(float t) const
{
    return ::SplineShapeValue(t, shapeKnots);
}

// ---------------------------------------------------------------------------------------------
// Render pass

namespace {

// rows x cols values of a plane's block seen as an image of that size (a value's 4 bytes as a
// pixel); false (world without pixels) when the image cannot address them.
bool WrapValues(int32_t* values, int32_t rows, int32_t cols, TQXWorld& world)
{
    if (values == nullptr || rows <= 0 || cols <= 0 || rows > 32767 || int64_t{cols} * 4 > 32767)
        return false;
    world.Wrap(static_cast<int16_t>(cols), static_cast<int16_t>(rows), cols * 4, reinterpret_cast<uint8_t*>(values),
               0);
    return world.pixels != nullptr;
}

}  // namespace

// The convolved lines of the edge map, each thresholded and put through the post-blur's row pass
// on the thread that made it, while it is still in cache. With a post-blur a line is made in its
// slot's buffer and its blurred row goes to the plane's spare part; without one it is made in the
// plane's row. Rows no line reaches are finished as rows of 0 (no edge).
class BandLight::EdgeRows : public ConvolvedLines
{
  public:
    EdgeRows(IntPlane& mapIn, float threshold, float postBlur)
        : map(mapIn),
          finish(mapIn, 64, TruncToInt32(6.4L * threshold), ThresholdKind::Negative, postBlur, mapIn.spare),
          done(static_cast<std::size_t>(std::max(mapIn.rows, 0)), uint8_t{0})
    {
    }
    int32_t* Line(int32_t slot, int32_t y) override
    {
        if (!finish.Blurs())
            return map.Row(y);
        std::vector<int32_t>& line = lines[slot];
        line.resize(static_cast<std::size_t>(map.cols));
        return line.data();
    }
    void Done(int32_t slot, int32_t y, int32_t* line, int32_t written) override
    {
        std::fill(line + std::clamp(written, 0, map.cols), line + map.cols, 0);
        finish.Row(slot, y, line);
        done[static_cast<std::size_t>(y)] = 1;
    }
    // The rows no line reached, then the blur's column pass.
    void Finish(WorkerPool* pool)
    {
        for (int32_t y = 0; y < map.rows; ++y)
            if (done[static_cast<std::size_t>(y)] == 0)
                Done(0, y, Line(0, y), 0);
        finish.Columns(pool);
    }

  private:
    IntPlane& map;
    IntPlane::ThresholdThenBlur finish;
    std::vector<uint8_t> done;
    std::vector<int32_t> lines[kMaxBandSlots];
};

void BandLight::BuildEdgeMap()
{
    // One block serves the whole map (fresh blocks cost the first touch of every page, and freeing
    // several returns them to the system). With a post-blur the blurred input lives in the values
    // and the blurred rows in the spare part, until the column pass writes the values; without one
    // the blurred input lives in the spare part and the lines are made in the values. The pre-blur
    // is lent the other half as its temporary image (it writes one only for images of two sizes).
    const bool postBlur = edgePostBlur > 0.0f;
    int32_t* blurredHalf = postBlur ? edgeMap->values : edgeMap->spare;
    int32_t* otherHalf = postBlur ? edgeMap->spare : edgeMap->values;
    TQXWorld* source = input;
    Rect bounds;
    input->GetBounds(bounds);
    TQXWorld blurred;
    TQXWorld rowsInPlane;
    if (edgePreBlur != 0.0f && !bounds.IsEmpty()) {
        const bool planeSized = edgeMap->rows == bounds.Height() && edgeMap->cols == bounds.Width();
        if (!planeSized || !WrapValues(blurredHalf, edgeMap->rows, edgeMap->cols, blurred))
            blurred.Allocate(bounds);
        if (blurred.pixels == nullptr) {
            // The edges then come from the unblurred input, and the frame reports the failure.
            AlertOutOfMemory();
            status = -108;
        } else {
            const int32_t radius = TruncToInt32(128.0L * edgePreBlur);  // 1/256 pixel: half the pre-blur
            const bool lent = planeSized && WrapValues(otherHalf, edgeMap->rows, edgeMap->cols, rowsInPlane);
            MaskedBoxBlur(host, input, &blurred, input, radius, radius, SelectrixSettings(), 0.0f,
                          host->IsInterlaced(), 0, lent ? &rowsInPlane : nullptr);
            source = &blurred;
        }
    }
    EdgeRows rows(*edgeMap, edgeThreshold, edgePostBlur);
    {
        EdgeLightFilter filter(host, source, output, 0, 0, edgeChannel, edgeDirection, edgeIntensity, edgeThreshold,
                               edgePreBlur, edgePostBlur, edgeMap);
        filter.Run(&rows);
    }
    rows.Finish(host->ownPool);
}

void BandLight::Render()
{
    if (edgeIntensity != 0.0f) {
        BuildEdgeMap();
        // A stop answer inside the edge filter ends the frame here, not just the filter.
        if (host->lastError != 0)
            return;
        if (viewEdgesOnly) {
            edgeMap->WriteGrey(output, TruncToInt32(edgeIntensity));
            return;
        }
    } else if (viewEdgesOnly) {
        Rect bounds;
        output->FillRect(output->GetBounds(bounds), BlackPixel);
        return;
    }
    if (WorkerPool* pool = RowPool()) {
        RenderRowsInBands(pool);
        return;
    }
    for (int32_t y = 0; y < blendHeight; ++y) {
        if (y % 64 == 0 && host->Progress(0, 0) != 0)
            return;
        RenderRow(y);
        if (host->Progress(0, 0) != 0)
            return;
    }
}

WorkerPool* BandLight::RowPool() const
{
    WorkerPool* pool = host != nullptr ? host->ownPool : nullptr;
    if (pool == nullptr || BandSlots(pool) < 2)
        return nullptr;
    for (int32_t m = 0; m < maskCount; ++m)
        if (masks[m] != nullptr && !masks[m]->WeightRowsReadOnly())
            return nullptr;
    return pool;
}

// The rows of one group, claimed in bands. Slot 0 (the calling thread) uses the light's own rows;
// every other slot gets its own intensity and Gel colour rows here, on the calling thread, so that
// the bands allocate nothing: a slot whose rows cannot be had is not used, and the others take its
// rows (one thread allocates nothing either).
class BandLight::RowBands : public BandWork
{
  public:
    RowBands(BandLight& lightIn, int32_t wanted) : light(lightIn)
    {
        intensities[0] = light.intensityRow;
        gelRows[0] = light.gelColorRow;
        const std::size_t cols = static_cast<std::size_t>(std::max<int32_t>(light.width, 0));
        try {
            for (; slots < std::min(wanted, kMaxBandSlots); ++slots) {
                if (light.gelColorRow != nullptr) {
                    gelRows[slots] = FxNewArray<ArgbPixel>(cols);
                    std::fill(gelRows[slots], gelRows[slots] + cols, BlackPixel);
                }
                intensities[slots] = FxNewArray<int32_t>(cols);
            }
        } catch (const CMemoryException&) {
            FxDeleteArrayAndClear(gelRows[slots]);
        }
    }
    ~RowBands() override
    {
        for (int32_t s = 1; s < slots; ++s) {
            FxDeleteArray(intensities[s]);
            FxDeleteArray(gelRows[s]);
        }
    }
    RowBands(const RowBands&) = delete;
    RowBands& operator=(const RowBands&) = delete;

    void RunItems(int32_t slot, int32_t first, int32_t end) override
    {
        for (int32_t y = groupFirst + first; y < groupFirst + end; ++y)
            light.RenderRow(y, intensities[slot], gelRows[slot]);
    }

    BandLight& light;
    int32_t slots = 1;  // slots with their rows
    int32_t groupFirst = 0;
    int32_t* intensities[kMaxBandSlots] = {};
    ArgbPixel* gelRows[kMaxBandSlots] = {};
};

void BandLight::RenderRowsInBands(WorkerPool* pool)
{
    // Rows per group: the stop checks of a group are asked before its rows run, so a group bounds
    // how long a stop answer waits; bands of a few rows keep the participants evenly loaded.
    constexpr int32_t kGroupRows = 512;
    constexpr int32_t kBandRows = 4;
    RowBands bands(*this, BandSlots(pool));
    for (int32_t first = 0; first < blendHeight; first += kGroupRows) {
        const int32_t last = std::min(blendHeight, first + kGroupRows);
        int32_t end = last;
        bool stop = false;
        for (int32_t y = first; y < last && !stop; ++y) {
            if (y % 64 == 0 && host->Progress(0, 0) != 0) {
                end = y;  // the check before row y: row y stays as it was
                stop = true;
            } else if (host->Progress(0, 0) != 0) {
                end = y + 1;  // the check after row y: row y is rendered
                stop = true;
            }
        }
        bands.groupFirst = first;
        RunBands(pool, end - first, kBandRows, bands, bands.slots);
        if (stop)
            return;
    }
}

void BandLight::RenderRow(int32_t y)
{
    RenderRow(y, intensityRow, nullptr);
}

void BandLight::RenderRow(int32_t y, int32_t* intensities, ArgbPixel* gelRow)
{
    if (rowLit[y]) {
        ComputeIntensityRow(y, intensities);
        if (gelMode == GelMode::LumaMatte)
            ApplyLumaMatte(y, intensities);
    }
    if (mixedPath)
        BlendRowMixed(y, intensities, gelRow);
    else
        BlendRowDirect(y, intensities);
    if (edgesFromAlpha && rowLit[y])
        AddEdgeAlpha(y);
}

void BandLight::AddEdgeAlpha(int32_t y)
{
    const int32_t start = std::clamp(spanStart[y], 0, blendWidth);
    const int32_t end = std::clamp(spanEnd[y], start, blendWidth);
    ArgbPixel* out = RowAt(*output, y);
    const int32_t* e = edgeMap->Row(y);
    for (int32_t x = start; x < end; ++x) {
        const int64_t a = out[x].alpha + ((int64_t{edgeStrength} * e[x]) >> 6);
        out[x].alpha = static_cast<uint8_t>(std::clamp<int64_t>(a, 0, 255));
    }
}

// ---------------------------------------------------------------------------------------------
// Intensity rows

// Inline: the profile table calls it once per distance of the soft edge.
inline int32_t BandLight::ShapeFactor(int32_t c) const
{
    // 0 < num < den: the shifted numerators stay below 2^30, and a rounded-up divisor keeps k below
    // 65536 (index 1023 at most).
    //   den < 2^14:          k = (num << 16) / den
    //   2^14 <= den < 2^16:  k = (num << 14) / ((den + 3) >> 2)
    //   2^16 <= den < 2^18:  k = (num << 12) / ((den + 15) >> 4)
    //   wider:               k = trunc(num x 65536.0 / den)
    // The first three divide by a divisor fixed for the frame (profileDivide, exact).
    const int32_t num = outerHalfWidth256 - c;
    const int32_t den = softWidth256;
    const int32_t k = den < 0x40000 ? static_cast<int32_t>(profileDivide(static_cast<uint32_t>(num) << profileShift))
                                    : WideProfileK(num, den);
    return InterpolateEntries(shapeTable, 4 * k);
}

void BandLight::BuildProfileTables()
{
    // A table pays off when the frame has more pixels than the soft edge has distances.
    const int64_t soft = softWidth256;
    if (soft <= 0 || soft > kMaxProfileTable || soft > 4 * int64_t{width} * height)
        return;
    const int32_t inner = innerHalfWidth256;
    // The Luma Gel's rows take the same values before their gel factor.
    const bool plain = !edgesOn && !falloffOn;
    int32_t* table = FxNewArray<int32_t>(static_cast<std::size_t>(soft) + 1);
    (plain ? profileValues : shapeByDistance) = table;
    const int64_t base = intensity;
    table[0] = plain ? SaturateToInt32(base) : 0;
    table[soft] = 0;
    // Entries 1 .. soft - 1, in bands on the render's pool.
    RunBandsOf(host != nullptr ? host->ownPool : nullptr, static_cast<int32_t>(soft - 1), 4096,
               [&](int32_t, int32_t first, int32_t end) {
                   for (int64_t j = int64_t{first} + 1; j <= end; ++j) {
                       const int32_t s = ShapeFactor(static_cast<int32_t>(inner + j));
                       table[j] = plain ? SaturateToInt32((base * s) >> 16) : s;
                   }
               });
}

void BandLight::ComputeIntensityRow(int32_t y, int32_t* intensities)
{
    (this->*intensityRowFn)(y, intensities);
}

template <bool kLumaGel, bool kEdges, bool kEdgeAlpha, bool kFalloff>
void BandLight::IntensityRow(int32_t y, int32_t* intensities)
{
    const float dy = RoundToFloat(static_cast<long double>(y) - centerY);
    const int64_t rowAcross = TruncToInt32(cosDir * static_cast<long double>(dy) * 256.0L);
    const int64_t rowAlong = TruncToInt32(sinDir * static_cast<long double>(dy) * 256.0L);
    const int32_t start = spanStart[y];
    int32_t end = spanEnd[y];
    int32_t* edges = kEdges ? edgeMap->Row(y) : nullptr;
    const int64_t base = intensity;
    const int32_t inner = innerHalfWidth256;
    const int32_t outer = outerHalfWidth256;

    constexpr bool kTableRow = !kEdges && !kFalloff;
    // The Luma Gel's factor in 32 bits: (luma x value) >> 16 for values within +-2^15.
    const bool lumaGelRow = !kLumaGel || (gelColumn != nullptr && gelRowsOn && base > -32768 && base < 32768 &&
                                          GelRowsFit(rowAcross, columnSinBound));
    if (kTableRow && profileTablesOn && profileValues != nullptr && ProfileRowFits(rowAcross, columnSinBound) &&
        lumaGelRow) {
        ProfileRow(columnSin, static_cast<int32_t>(rowAcross), inner, softWidth256, profileValues, intensities, start,
                   end);
        if constexpr (kLumaGel) {
            if (lumaByOffset != nullptr)
                LumaGelTableRow(UseAvx2(), *lumaByOffset, columnSin, static_cast<int32_t>(rowAcross), gelScale,
                                intensities, start, end);
            else
                LumaGelRow(UseAvx2(), *gelColumn, columnSin, static_cast<int32_t>(rowAcross), gelScale, gelCenterY,
                           intensities, start, end);
        }
        end = start;  // the span is done
    }
    for (int32_t x = start; x < end; ++x) {
        int64_t i = base;
        int64_t e = 0;
        if constexpr (kEdges) {
            e = edges[x];
            // Luma Gel adds the edge value itself; the other modes scale it by the edge strength.
            i += kLumaGel ? e : (int64_t{edgeStrength} * e) >> 6;
            i = SaturateToInt32(i);
        }
        if constexpr (kFalloff) {
            const int64_t behind = -(columnCos[x] + rowAlong);
            if (behind > falloffLength) {
                intensities[x] = 0;
                if constexpr (kEdgeAlpha)
                    edges[x] = 0;
                continue;
            }
            if (behind > 0) {
                int64_t f;
                if constexpr (kLumaGel) {
                    const float t = RoundToFloat(static_cast<long double>(falloffLength - behind) / falloffLength);
                    f = ShapeValue(t);
                } else {
                    f = InterpolateEntries(falloffTable, static_cast<int32_t>(std::min<int64_t>(behind, int64_t{falloffCount} << 8)));
                }
                i = (i * f) >> 16;
                if constexpr (kEdgeAlpha)
                    e = (f * e) >> 16;
            }
        }
        const int64_t across = rowAcross - columnSin[x];
        const int64_t c = across < 0 ? -across : across;
        int64_t value;
        if (c <= inner) {
            value = i;
        } else if (c >= outer) {
            value = 0;
            if constexpr (kEdgeAlpha)
                e = 0;
        } else {
            const int64_t s = profileTablesOn && shapeByDistance != nullptr ? shapeByDistance[c - inner]
                                                                            : ShapeFactor(static_cast<int32_t>(c));
            value = (i * s) >> 16;
            // Under Luma Gel the edge value goes in unshaped, also in the soft zone.
            if constexpr (kEdgeAlpha && !kLumaGel)
                e = (e * s) >> 16;
        }
        if constexpr (kLumaGel) {
            // A zero intensity stays zero whatever the gel says; skip the sample then.
            if (value != 0 || (kEdgeAlpha && e != 0)) {
                const int64_t g = GelOffset(c, gelScale);
                const int32_t position = SaturateToInt32(gelCenterY + g);
                const ArgbPixel p = gelColumn != nullptr && gelRowsOn ? gelColumn->Sample(position)
                                                                       : gelSampler->Sample(position, gelCenterX);
                const int64_t l = GelLuma(p);
                value = (l * value) >> 16;
                if constexpr (kEdgeAlpha)
                    e = (l * e) >> 16;
            }
        }
        intensities[x] = SaturateToInt32(value);
        if constexpr (kEdgeAlpha)
            edges[x] = SaturateToInt32(e);
    }

    // Whole rows, span or not; the row length is passed so that a mask of another width never
    // reads or writes past the row.
    for (int32_t m = 0; m < maskCount; ++m) {
        masks[m]->MultiplyWeightRow(intensities, y, width);
        if constexpr (kEdgeAlpha)
            masks[m]->MultiplyWeightRow(edges, y, width);
    }
}

void BandLight::FillGelRow(ArgbPixel* gelRow, int32_t y)
{
    const float dy = RoundToFloat(static_cast<long double>(y) - centerY);
    const int64_t rowAcross = TruncToInt32(cosDir * static_cast<long double>(dy) * 256.0L);
    const int32_t start = spanStart[y];
    const int32_t end = spanEnd[y];
    if (gelColumn != nullptr && gelRowsOn && GelRowsFit(rowAcross, columnSinBound)) {
        GelColourRow(UseAvx2(), *gelColumn, columnSin, static_cast<int32_t>(rowAcross), gelScale, gelCenterY, gelRow,
                     start, end);
        return;
    }
    for (int32_t x = start; x < end; ++x) {
        const int64_t g = GelOffset(rowAcross - columnSin[x], gelScale);
        gelRow[x] = gelSampler->Sample(SaturateToInt32(gelCenterY + g), gelCenterX);
    }
}
