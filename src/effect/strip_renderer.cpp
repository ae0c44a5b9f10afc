/*
 * Draws a source image into a destination through a map of displaced nodes, and can blend a light
 * colour over it. LightJob's constructors store pointers and settings and split the rows into
 * bands. Its Execute bends the shared map on the calling thread, then prepares a RowStripJob for
 * each band and queues or runs it. Each band passes its rows to RenderRow, which fills the lit
 * span, copies the source around it and blends the light. The map is altered in place before the
 * bands start, so running again over the same map starts from already moved nodes.
 */
#include "effect/strip_renderer.h"

#include <algorithm>
#include <new>
#include <utility>

#include "composite/apply_kernels.h"
#include "composite/colour_into_row.h"
#include "effect/light_math.h"
#include "effect/light_renderer.h"
#include "effect/warp_fades.h"
#include "effect/warp_map.h"
#include "image/int_plane.h"
#include "host/host_services.h"
#include "host/messages.h"
#include "image/area_sampler.h"
#include "image/array_helpers.h"
#include "image/tqx_world.h"
#include "memory_exception.h"
#include "select/selectrix_mask.h"

// ---------------------------------------------------------------------------------------------
// LightJob

void LightJob::CommonSetUp(HostServices* hostServices, TQXWorld* destinationWorld, TQXWorld* sourceWorld,
                           WarpMap* warpMap, GelSampler* gelSampler)
{
    host = hostServices;
    destination = destinationWorld;
    source = sourceWorld;
    usePool = host != nullptr && host->ownPool != nullptr;
    // PartitionRows sets partitionOk, so it must run before the next line reads it. Without a pool
    // one band covers all rows.
    PartitionRows(destination != nullptr ? destination->height : 0, usePool ? kMaxStripBands : 1);
    ok = partitionOk;
    map = warpMap;
    sampler = gelSampler;
    // Execute checks its bounds against these copies, so the map needs its final size before the
    // job is made.
    mapColumns = map != nullptr ? map->nodeColumns : 0;
    mapRows = map != nullptr ? map->nodeRows : 0;
    samplerOk = sampler != nullptr ? sampler->ok : 0;
}

LightJob::LightJob(HostServices* hostServices, TQXWorld* destinationWorld, TQXWorld* sourceWorld, WarpMap* warpMap,
                   GelSampler* gelSampler, uint8_t areaSamplingIn, int32_t edgeModeIn, SelectrixMask* mask,
                   float edgeSoftnessIn, const IntPlane* pullGridIn)
{
    CommonSetUp(hostServices, destinationWorld, sourceWorld, warpMap, gelSampler);
    areaSampling = areaSamplingIn;
    edgeMode = edgeModeIn;
    masks[0] = mask;
    maskCount = mask != nullptr ? 1 : 0;
    edgeSoftness = edgeSoftnessIn;
    pullGrid = pullGridIn;
}

LightJob::LightJob(HostServices* hostServices, TQXWorld* destinationWorld, TQXWorld* sourceWorld, WarpMap* warpMap,
                   GelSampler* gelSampler, uint8_t areaSamplingIn, int32_t edgeModeIn, SelectrixMask** maskList,
                   int32_t maskCountIn, float edgeSoftnessIn, const IntPlane* pullGridIn)
{
    CommonSetUp(hostServices, destinationWorld, sourceWorld, warpMap, gelSampler);
    areaSampling = areaSamplingIn;
    edgeMode = edgeModeIn;
    // Only the pointers are copied: the masks must outlive the run, the array need not. A count of
    // 12 is cut to 10; null entries are skipped in Execute.
    maskCount = maskList != nullptr ? std::clamp<int32_t>(maskCountIn, 0, kMaxStripMasks) : 0;
    for (int32_t i = 0; i < maskCount; ++i)
        masks[i] = maskList[i];
    edgeSoftness = edgeSoftnessIn;
    pullGrid = pullGridIn;
}

LightJob::LightJob(HostServices* hostServices, TQXWorld* destinationWorld, TQXWorld* sourceWorld, WarpMap* warpMap,
                   GelSampler* gelSampler, uint8_t areaSamplingIn, int32_t edgeModeIn, ArgbPixel lightColourIn,
                   WeightPlane weightPlaneIn, int32_t applyModeIn, int32_t mixIn, uint8_t samplingIn,
                   SelectrixMask** maskList, int32_t maskCountIn, float edgeSoftnessIn, const IntPlane* pullGridIn)
    : LightJob(hostServices, destinationWorld, sourceWorld, warpMap, gelSampler, areaSamplingIn, edgeModeIn,
               maskList, maskCountIn, edgeSoftnessIn, pullGridIn)
{
    lightColour = lightColourIn;
    weightPlane = weightPlaneIn;
    applyMode = applyModeIn;
    mix = mixIn;
    sampling = samplingIn;
    blendLight = 1;
}

// The band size is rounded up so that the bands cover every row. 100 rows with 16 bands give a
// size of 7; band 15 would start at row 105, so the loop stops at 15 bands, the last holding rows
// 98 to 99.
void LightJob::PartitionRows(int32_t rows, int32_t maxBands)
{
    rowCount = rows;
    partitionOk = 1;
    bandCount = 0;
    if (rows <= 0)
        return;  // nothing to draw (and no band size to divide by)
    maxBands = std::clamp<int32_t>(maxBands, 1, kMaxStripBands);
    int32_t n = std::max<int32_t>(std::min(rows, maxBands), 1);
    int32_t size = (rows + n - 1) / n;
    if (size < 4) {
        // A band has at least 4 rows unless the image has fewer.
        size = std::min<int32_t>(rows, 4);
        // The count is worked out again from the larger size: 10 rows begin as 10 bands of 1 row
        // and end as 3 bands, rows 0 to 3, 4 to 7 and 8 to 9.
        n = (rows + size - 1) / size;
    }
    for (int32_t d = 0; d < n; ++d) {
        const int32_t start = d * size;
        if (start >= rows) {
            n = d;
            break;
        }
        bandFirstRow[d] = start;
        bandLastRow[d] = std::min(start + size, rows) - 1;
    }
    bandCount = n;
}

// Rolls two neighbouring mask rows down the map and moves each built node by the mean of mask
// entries k and k + 1 in rows p and p + 1. Masks compound, as each works on nodes the last one
// moved: two weights of 128 leave a quarter of the displacement.
bool LightJob::ApplyMask(SelectrixMask* mask)
{
    // The mask writes width + 1 entries of its own width; the renderer reads map columns of them.
    const std::size_t entries =
        static_cast<std::size_t>(std::max<int32_t>(mapColumns, std::max<int32_t>(mask->width, 0) + 1));
    int32_t* w0 = nullptr;
    int32_t* w1 = nullptr;
    try {
        w0 = FxNewArray<int32_t>(entries);
        w1 = FxNewArray<int32_t>(entries);
    } catch (const CMemoryException&) {
        FxDeleteArray(w0);
        AlertOutOfMemory();
        return false;
    }
    const int32_t lastColumn = mapColumns - 1;
    // Node (p, k) keeps w / 256 of its displacement from the identity (256 p, 256 k).
    auto moveNode = [](WarpNode& node, int32_t p, int32_t k, int32_t w) {
        // With p = 2, v = 612 and w = 128 the identity is 512, and 512 + ((100 * 128) >> 8) gives
        // 562. The product is taken in 64 bits so that it cannot overflow before saturation.
        const int64_t v0 = int64_t{256} * p;
        const int64_t h0 = int64_t{256} * k;
        node.v = SaturateToInt32(v0 + (((node.v - v0) * w) >> 8));
        node.h = SaturateToInt32(h0 + (((node.h - h0) * w) >> 8));
    };
    for (int32_t p = 0; p < mapRows; ++p) {
        if (p == 0)
            mask->GetWeightRow(0, w0, 1);
        const bool built = map->built[p] != 0;
        const int32_t f = built ? std::max<int32_t>(map->first[p], 0) : 0;
        const int32_t l = built ? std::min<int32_t>(map->last[p], lastColumn) : -1;
        // The last column has no entry to its right, so the inner loop stops short of it and w0[k
        // + 1] stays inside the buffer.
        const int32_t lInner = l == lastColumn ? l - 1 : l;
        WarpNode* row = map->Row(p);
        // With height + 1 map rows, mask row p + 1 is a pixel row only while this holds. The last
        // two node rows neither load nor swap, so both use the final mask row in w0. Unbuilt rows
        // still load and swap, which keeps w0 at row p.
        if (p < mapRows - 2) {
            mask->GetWeightRow(p + 1, w1, 1);
            if (built) {
                for (int32_t k = f; k <= lInner; ++k)
                    moveNode(row[k], p, k, (w0[k] + w0[k + 1] + w1[k] + w1[k + 1]) >> 2);
                if (l == lastColumn && l >= f)
                    moveNode(row[l], p, l, (w0[l] + w1[l]) >> 1);
            }
        } else if (sampling && built) {
            for (int32_t k = f; k <= lInner; ++k)
                moveNode(row[k], p, k, (2 * w0[k] + 2 * w0[k + 1]) >> 2);
            if (l == lastColumn && l >= f)
                moveNode(row[l], p, l, w0[l]);
        }
        // Nodes f to l enclose l - f pixels, and the last node row has no pixel row of its own.
        // The bands share this plane, so the mask must reach it before they start.
        if (blendLight && weightPlane.values != nullptr && p < mapRows - 1 && built && l > f)
            ApplyWeights(weightPlane.Row(p) + f, w0 + f, l - f);
        if (p < mapRows - 2)
            std::swap(w0, w1);
    }
    FxDeleteArray(w0);
    FxDeleteArray(w1);
    return true;
}

// All changes to the map come before the bands, which read it concurrently. An early return leaves
// the destination untouched, but the map keeps any fade, pull or mask already applied.
void LightJob::Execute()
{
    if (!ok || destination == nullptr || source == nullptr || map == nullptr || !map->ok)
        return;
    // A map smaller than the destination's corner grid would be read past its end.
    if (mapRows < destination->height + 1 || mapColumns < destination->width + 1)
        return;
    if (!BuildEdgeTables(edgeMode, destination->height, destination->width, edgeSoftness))
        return;
    // Without sampling the bands use only the map's built spans and not its node positions, so a
    // fade would have no effect.
    if (edgeMode != 0 && sampling)
        map->ApplyEdgeFade();
    if (pullGrid != nullptr)
        for (int32_t i = 0; i < mapRows; ++i)
            map->PullRow(i, pullGrid);
    for (int32_t m = 0; m < maskCount; ++m) {
        SelectrixMask* mask = masks[m];
        if (mask == nullptr || mask->allChosen)
            continue;
        if (!ApplyMask(mask))
            return;  // nodes already moved stay moved
    }
    if (bandCount <= 0)
        return;

    // One block for all bands; they are destroyed together after every posted one has answered.
    void* block = FxAllocate(sizeof(RowStripJob) * static_cast<std::size_t>(bandCount));
    RowStripJob* jobs = static_cast<RowStripJob*>(block);
    // All jobs are constructed before the first Init, so destroyJobs can run every destructor
    // wherever set-up stops; a job Init never reached holds null pointers.
    for (int32_t d = 0; d < bandCount; ++d)
        ::new (jobs + d) RowStripJob();
    auto destroyJobs = [&] {
        for (int32_t d = 0; d < bandCount; ++d)
            jobs[d].~RowStripJob();
        FxFree(block);
    };

    bool allOk = true;
    try {
        // Every band must be ready before one starts, so that a failed allocation draws nothing
        // rather than part of the image.
        for (int32_t d = 0; d < bandCount && allOk; ++d) {
            RowStripJob& job = jobs[d];
            // The job's blendLight (not 0) at initialisation, so that each band gets its own weight
            // row and never writes the shared weight plane.
            job.Init(this, blendLight, WhitePixel, 0, 1, 0);
            // These replace the fixed settings just passed to Init. Only blendLight had to be
            // right there, as it decides whether weightRow is allocated.
            job.map = map;
            job.sampler = sampler;
            job.samplerOk = samplerOk;
            job.areaSampling = areaSampling;
            job.blendLight = blendLight;
            job.sampling = sampling;
            job.lightColour = lightColour;
            job.weightPlane = weightPlane;
            job.applyMode = applyMode;
            job.mix = mix;
            job.copyThrough = copyThrough;
            allOk = job.ok != 0;
        }
    } catch (...) {
        destroyJobs();
        throw;
    }
    if (!allOk) {
        destroyJobs();
        return;
    }

    WorkerPool* pool = usePool && host != nullptr ? host->ownPool : nullptr;
    int32_t posted = 0;
    for (int32_t d = 0; d < bandCount; ++d) {
        RowStripJob& job = jobs[d];
        // The rows are set before PostJob because a worker may start at once. Only queued jobs are
        // counted, since a band run here sends no reply.
        job.firstRow = bandFirstRow[d];
        job.lastRow = bandLastRow[d];
        if (pool != nullptr && pool->PostJob(&job) == 0)
            ++posted;
        else
            job.Execute();  // no pool, or nothing could be queued (no reply comes for it then)
    }
    // Workers use the jobs in the block until they reply, so the wait must precede destroyJobs.
    if (pool != nullptr)
        pool->WaitReplies(posted);
    destroyJobs();
}

// ---------------------------------------------------------------------------------------------
// RowStripJob

RowStripJob::~RowStripJob()
{
    FxDeleteArray(scratch[0]);
    FxDeleteArray(scratch[1]);
    FxDeleteArray(weightRow);
    if (areaSampler != nullptr) {
        FxDeleteArray(areaSampler->insideFlags);
        FxDeleteArray(areaSampler->scratchFlags);
        FxDeleteArray(areaSampler->columnMinH);
        FxDeleteArray(areaSampler->columnMaxH);
        FxDelete(areaSampler);
    }
}

// A failed allocation clears ok but set-up carries on; the destructor frees whatever was made. One
// band with ok 0 makes LightJob::Execute give up the whole run.
void RowStripJob::Init(LightJob* job, uint8_t blendLightIn, ArgbPixel colour, int32_t applyModeIn,
                       uint8_t samplingIn, int32_t /*reserved*/)
{
    lightJob = job;
    host = job->host;
    width = job->destination != nullptr ? std::max<int32_t>(job->destination->width, 0) : 0;
    quiet = job->usePool;
    sampling = samplingIn;
    blendLight = blendLightIn;
    lightColour = colour;
    applyMode = applyModeIn;
    widthPlusOne = width + 1;
    ok = 1;
    const std::size_t entries = static_cast<std::size_t>(widthPlusOne);
    try {
        scratch[0] = FxNewArray<WarpNode>(entries);
        scratch[1] = FxNewArray<WarpNode>(entries);
    } catch (const CMemoryException&) {
        ok = 0;
        AlertOutOfMemory();
    }
    if (blendLight) {
        try {
            weightRow = FxNewArray<int32_t>(entries);
        } catch (const CMemoryException&) {
            ok = 0;
            AlertOutOfMemory();
        }
    }
    try {
        // Made even for point sampling, because areaSampling is copied to the band only after
        // Init. Its failure therefore ends the run in either case.
        areaSampler = FxNew<AreaSampler>();
    } catch (const CMemoryException&) {
        areaSampler = nullptr;
    }
    uint8_t samplerReady = 0;
    if (areaSampler != nullptr) {
        const TQXWorld* src = job->source;
        AreaSampler& a = *areaSampler;
        a.left = 0;
        a.top = 0;
        a.bottom = src != nullptr ? src->height : 0;
        a.leftLimit = 0;
        a.topLimit = 0;
        // Limits are in 1/256 of a pixel, like the nodes: a source 640 wide gives 163840.
        a.widthLimit = src != nullptr ? src->width * 256 : 0;
        a.heightLimit = src != nullptr ? src->height * 256 : 0;
        a.source = src;
        a.right = src != nullptr ? src->width - 1 : -1;
        try {
            a.insideFlags = FxNewArray<uint8_t>(entries);
            a.scratchFlags = FxNewArray<uint8_t>(entries);
            a.columnMinH = FxNewArray<int32_t>(entries);
            a.columnMaxH = FxNewArray<int32_t>(entries);
            samplerReady = 1;
        } catch (const CMemoryException&) {
            AlertOutOfMemory();
        }
    }
    if (areaSampler == nullptr || !samplerReady) {
        AlertOutOfMemory();
        ok = 0;
    }
}

void RowStripJob::Execute()
{
    if (map == nullptr || map->Aborted() || !ok || firstRow > lastRow)
        return;
    // A band's first row is fresh because the row above belongs to another band with its own area
    // sampler.
    uint8_t fresh = 1;
    for (int32_t y = firstRow; y <= lastRow; ++y) {
        if (!quiet && y % 64 == 0 && host != nullptr && host->Progress(0, 0) != 0) {
            map->SetAbort();
            return;  // rows from here on are left untouched
        }
        // After an unlit row the next lit row starts afresh: the area sampler has no corner data.
        fresh = RenderRow(y, fresh) ? 0 : 1;
        std::swap(scratch[0], scratch[1]);
    }
}

// Works left to right: source copy, lit span, source copy. The result tells Execute whether the
// next row may build on this one's corner data.
bool RowStripJob::RenderRow(int32_t y, uint8_t fresh)
{
    TQXWorld& destinationWorld = *lightJob->destination;
    const TQXWorld& sourceWorld = *lightJob->source;
    ArgbPixel* d = RowAt(destinationWorld, y);
    // The source row, and how many of its pixels exist for this row (the system copies through only
    // between images of one size; a smaller source copies what it has).
    const bool sourceRowIn = sourceWorld.pixels != nullptr && y < sourceWorld.height;
    const ArgbPixel* s = sourceRowIn ? RowAt(sourceWorld, y) : nullptr;
    const int32_t sourceWidth = sourceRowIn ? std::min<int32_t>(sourceWorld.width, width) : 0;
    auto copySource = [&](int32_t from, int32_t to) {
        // When the source lacks this row s is null, but sourceWidth is 0, so the length test fails
        // before s is used.
        to = std::min(to, sourceWidth);
        if (copyThrough && to > from)
            CopyRow(s + from, d + from, to - from);
    };

    const uint8_t* built = map->built;
    // Reading built[y + 1] stays in range because LightJob::Execute requires height + 1 map rows.
    // Area sampling needs the corners of both node rows.
    bool lit = built[y] != 0 && (!areaSampling || built[y + 1] != 0);
    int32_t start = 0;
    int32_t end = 0;
    if (lit) {
        // Point sampling may meet an unbuilt row below: the row's own span stands for it then.
        const int32_t below = built[y + 1] ? y + 1 : y;
        // The span is the overlap of both node rows. Nodes 10 to 50 above and 12 to 48 below give
        // start 12 and end 48; end is exclusive, so pixels 12 to 47 are filled.
        start = std::clamp<int32_t>(std::max(map->first[y], map->first[below]), 0, width);
        end = std::clamp<int32_t>(std::min(map->last[y], map->last[below]), 0, width);
        lit = end >= start;
    }
    if (!lit) {
        if (copyThrough) {
            copySource(0, width);
            ScaleRowRgb(d, width, mix);
        }
        return false;
    }

    copySource(0, start);
    const WarpNode* top = map->Row(y);
    if (!sampling) {
        copySource(start, end);
    } else if (!areaSampling) {
        // The sampler's mode must fit areaSampling: Nearest or Bilinear for points, Resampled for
        // areas. Otherwise the span keeps the pixels the destination already had.
        if (sampler != nullptr && sampler->sampleMode == SampleMode::Nearest) {
            const int32_t rows = sampler->rowTable != nullptr ? sampler->height : 0;
            const int32_t columns = sampler->width;
            for (int32_t x = start; x < end; ++x) {
                // Rounded to the nearest pixel, truncated toward zero: -129/256 reads pixel 0.
                const int64_t r = (int64_t{top[x].v} + 128) / 256;
                // 384 gives 512 / 256 = 2, while -384 gives -1, which is out of range and yields
                // ClearPixel. The 64-bit sum keeps a node saturated at the int32 maximum from
                // overflowing.
                const int64_t c = (int64_t{top[x].h} + 128) / 256;
                d[x] = r >= 0 && r < rows && c >= 0 && c < columns ? sampler->rowTable[r][c] : ClearPixel;
            }
        } else if (sampler != nullptr && sampler->sampleMode == SampleMode::Bilinear) {
            for (int32_t x = start; x < end; ++x)
                d[x] = sampler->Sample(top[x].v, top[x].h);
        }
    } else if (sampler != nullptr && sampler->sampleMode == SampleMode::Resampled && end > start) {
        const WarpNode* bottom = map->Row(y + 1);
        if (fresh)
            areaSampler->SampleRow(top + start, bottom + start, d + start, y, start, end);
        else
            areaSampler->SampleRowClipped(top + start, bottom + start, d + start, y, start, end);
    }
    copySource(end, width);

    if (blendLight && weightPlane.values != nullptr) {
        // The band's own copy of the weights: the blend writes them back clamped.
        const int32_t* weights = weightPlane.Row(y);
        std::copy(weights + start, weights + end, weightRow + start);
        BlendColorIntoRow(d + start, lightColour, end - start, weightRow + start, applyMode, mix);
        // Outside the span only mix applies, as on unlit rows. This must follow the source copies,
        // which would overwrite the scaled pixels.
        ScaleRowRgb(d, start, mix);
        ScaleRowRgb(d + end, width - end, mix);
    }
    return true;
}
