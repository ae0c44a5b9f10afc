#include "effect/band_light.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "effect/gel_rows.h"
#include "effect/light_math.h"
#include "effect/profile_rows.h"
#include "effect/shape_curve.h"
#include "filters/box_blur.h"
#include "filters/edge_light_filter.h"
#include "filters/masked_box_blur.h"
#include "host/host_services.h"
#include "host/messages.h"
#include "image/cpu_features.h"
#include "image/int_plane.h"
#include "image/lookup_table.h"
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
            // BuildEdgeMap writes every value.
            edgeMap = FxNew<IntPlane>(height, width, host->IsInterlaced(), true, IntPlane::Storage::Unset);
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

// The edge map in bands of rows, each finished while its rows are in cache: the band's source rows
// (pre-blurred in the band when the pre-blur reaches only a few rows), their convolution, the
// threshold and the post-blur's row pass, then the post-blur's column pass into the band's rows of
// the map. A band makes every line its column windows reach itself, so nothing frame-sized is
// written but the map. Lines the convolution does not reach (a stop answer, or rows the bounds
// image lacks) are lines of 0, thresholded like the others.
class BandLight::EdgeBands : public BandWork
{
  public:
    // Source rows: the image's, or preBlur's made in each band (the image then is its source).
    EdgeBands(IntPlane& mapIn, const ConvolutionKernel* kernelIn, int32_t convolvedIn, float threshold,
              float postBlur, const TQXWorld& image, BoxBlurBands* preBlurIn)
        : map(mapIn),
          kernel(kernelIn),
          convolved(convolvedIn),
          finish(mapIn, 64, TruncToInt32(6.4L * threshold), ThresholdKind::Negative, postBlur),
          preBlur(preBlurIn)
    {
        if (image.pixels != nullptr && image.width > 0 && image.height > 0) {
            source = &image;
            width = image.width;
            height = image.height;
        }
    }

    void RunItems(int32_t slot, int32_t first, int32_t end) override
    {
        const int32_t cols = map.cols;
        const int32_t reach = finish.ColumnReach();
        const int32_t lo = std::max(0, first - reach), hi = std::min(map.rows, end + reach);
        BandRows rows(*this, slot, lo, hi);
        const bool blurs = finish.Blurs();
        int32_t* lines = blurs ? finished.Get(slot, static_cast<std::size_t>(hi - lo) * cols) : nullptr;
        int32_t* convolvedLine = blurs ? lineBuffers.Get(slot, static_cast<std::size_t>(cols)) : nullptr;
        int64_t maxAbs = 0;
        for (int32_t y = lo; y < hi; ++y) {
            int32_t* out = blurs ? lines + static_cast<std::ptrdiff_t>(y - lo) * cols : map.Row(y);
            int32_t* line = blurs ? convolvedLine : out;
            const int32_t written = y < convolved ? kernel->ConvolveRowFrom(rows, y, caches[slot], line) : 0;
            std::fill(line + std::clamp(written, 0, cols), line + cols, 0);
            maxAbs = std::max(maxAbs, finish.Line(slot, line, out));
        }
        if (blurs) finish.ColumnsOfBand(lines, lo, first, end, maxAbs);
    }

  private:
    // The source rows one band reads, for the lines [lo, hi) it convolves.
    class BandRows : public ConvolutionKernel::SourceRows
    {
      public:
        BandRows(EdgeBands& bands, int32_t slot, int32_t lo, int32_t hi) : image(bands.source)
        {
            if (image == nullptr) return;
            width = bands.width;
            height = bands.height;
            if (bands.preBlur == nullptr) return;
            // A line reads the rows next to it.
            first = std::max(0, lo - 1);
            const int32_t end = std::min(height, hi + 1);
            if (first >= end) return;
            const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
            uint8_t* pixels = bands.blurredRows.Get(slot, static_cast<std::size_t>(end - first) * rowBytes);
            pointers = bands.blurredPointers.Get(slot, static_cast<std::size_t>(end - first));
            for (int32_t y = first; y < end; ++y)
                pointers[y - first] = pixels + static_cast<std::size_t>(y - first) * rowBytes;
            bands.preBlur->Blur(slot, first, end, pointers);
        }
        const ArgbPixel* Row(int32_t sy) const override
        {
            return pointers != nullptr ? reinterpret_cast<const ArgbPixel*>(pointers[sy - first])
                                       : RowAt(*image, sy);
        }

      private:
        const TQXWorld* image;
        uint8_t** pointers = nullptr;
        int32_t first = 0;
    };

    IntPlane& map;
    const ConvolutionKernel* kernel;  // null: no line is convolved
    int32_t convolved;
    IntPlane::ThresholdThenBlur finish;
    BoxBlurBands* preBlur;
    const TQXWorld* source = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    ConvolutionKernel::LineCache caches[kMaxBandSlots];
    SlotScratch<int32_t> finished;     // the band's lines after the post-blur's row pass
    SlotScratch<int32_t> lineBuffers;  // one convolved line
    SlotScratch<uint8_t> blurredRows;  // the band's pre-blurred source rows
    SlotScratch<uint8_t*> blurredPointers;
};

void BandLight::BuildEdgeMap()
{
    TQXWorld* source = input;
    Rect bounds;
    input->GetBounds(bounds);
    const int32_t radius = TruncToInt32(128.0L * edgePreBlur);  // 1/256 pixel: half the pre-blur
    // The pre-blur in the bands when input, output and map have one size (bands four times as tall
    // as the blur reaches keep their overlap in bounds); otherwise the whole input is blurred first.
    // Radii of 0 (a pre-blur below 1/128) make the masked blur a plain copy without stop checks:
    // the input serves.
    std::optional<BoxBlurBands> inBands;
    TQXWorld blurred;
    if (edgePreBlur != 0.0f && !bounds.IsEmpty() && radius != 0) {
        const bool oneSize = edgeMap->rows == bounds.Height() && edgeMap->cols == bounds.Width() &&
                             output->width == input->width && output->height == input->height;
        if (oneSize) {
            inBands.emplace(input, radius, radius);
            // The stop checks the masked blur's row loop asks (the blur is the same whatever they
            // answer).
            for (int32_t y = 0; y < bounds.Height(); y += 64)
                if (host->Progress(0, 0) != 0) break;
        } else {
            blurred.Allocate(bounds);
            if (blurred.pixels == nullptr) {
                // The edges then come from the unblurred input, and the frame reports the failure.
                AlertOutOfMemory();
                status = -108;
            } else {
                // Without its mask or buffers the blur is a plain copy: not the frame asked for.
                if (!MaskedBoxBlur(host, input, &blurred, input, radius, radius, SelectrixSettings(), 0.0f,
                                   host->IsInterlaced(), 0))
                    status = -108;
                source = &blurred;
            }
        }
    }
    EdgeLightFilter filter(host, source, output, 0, 0, edgeChannel, edgeDirection, edgeIntensity,
                           edgeThreshold, edgePreBlur, edgePostBlur, edgeMap);
    // The convolution's stop checks (before and after every 64th line), asked ahead: the bands
    // convolve the lines up to the first stop.
    const ConvolutionKernel* kernel =
        filter.kernel != nullptr && filter.kernel->ready ? filter.kernel : nullptr;
    int32_t convolved = 0;
    if (kernel != nullptr) {
        bool stopped = false;
        convolved = AskStopChecksAhead(*host, kernel->bounds.top, kernel->bounds.bottom, false, stopped);
    }
    EdgeBands bands(*edgeMap, kernel, convolved, edgeThreshold, edgePostBlur, *source,
                    inBands.has_value() ? &*inBands : nullptr);
    // Bands of their own while their overlap stays small; one thread takes a pre-blur that reaches
    // far in one band (the two passes, no overlap at all).
    int32_t bandRows = BoxBlurBands::kBandRows;
    if (inBands.has_value() && inBands->Reach() > BoxBlurBands::kOnePassReach)
        bandRows = BandSlots(host->ownPool) > 1 ? 4 * inBands->Reach() : edgeMap->rows;
    RunBands(host->ownPool, edgeMap->rows, bandRows, bands);
}

void BandLight::Render()
{
    if (edgeIntensity != 0.0f) {
        BuildEdgeMap();
        // A stop answer inside the edge filter ends the frame here, not just the filter; so does
        // an edge map that could not be made as asked (the frame fails with status).
        if (host->lastError != 0 || status != 0)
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
        bool stop = false;
        const int32_t end = AskStopChecksAhead(*host, first, last, true, stop);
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
