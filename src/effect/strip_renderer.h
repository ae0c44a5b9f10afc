#pragma once
// The strip-parallel warp renderer: a LightJob draws a source image through a WarpMap into a
// destination, band of rows by band of rows. Before drawing it can fade the warp toward the identity
// near the edges (warp_fades.h), pull it toward the identity by a pull grid or by pixel-selection
// masks, and it can lay a light colour onto the result under a plane of per-pixel weights.
//
// Threads: each band is a RowStripJob. With the services' own pool (ownPool) the bands run on its
// workers and are quiet (they never call HostServices::Progress); without one they run one after the
// other on the calling thread, which asks for progress every 64 rows. Everything before the bands
// (edge fade, pull grid, masks) runs on the calling thread. Bands write disjoint destination rows and
// only read the map, sampler, weight plane and source; the map's abort flag is the one shared write.
#include <cstdint>

#include "effect/warp_map.h"
#include "image/pixel.h"
#include "workers/worker_pool.h"

class HostServices;
class TQXWorld;
class GelSampler;
class SelectrixMask;
class IntPlane;
struct AreaSampler;

inline constexpr int32_t kMaxStripBands = 16;
inline constexpr int32_t kMaxStripMasks = 10;

// A plane of int32 weights (256 = full), one per destination pixel, row by row with its own stride
// in entries. Not owned by the job.
struct WeightPlane
{
    int32_t* values = nullptr;
    int32_t stride = 0;  // entries from one row to the next

    int32_t* Row(int32_t y) const { return values + static_cast<int64_t>(y) * stride; }
};

// The abstract light job: one operation, the whole run.
class LightJobBase : public PoolJob
{
  public:
    void Execute() override = 0;
};

class LightJob : public LightJobBase
{
  public:
    // One mask (mask count 1 when mask is not null).
    LightJob(HostServices* hostServices, TQXWorld* destinationWorld, TQXWorld* sourceWorld, WarpMap* warpMap,
             GelSampler* gelSampler, uint8_t areaSamplingIn, int32_t edgeModeIn, SelectrixMask* mask,
             float edgeSoftnessIn, const IntPlane* pullGridIn);
    // Up to 10 masks copied from the array (the cone light's form).
    LightJob(HostServices* hostServices, TQXWorld* destinationWorld, TQXWorld* sourceWorld, WarpMap* warpMap,
             GelSampler* gelSampler, uint8_t areaSamplingIn, int32_t edgeModeIn, SelectrixMask** maskList,
             int32_t maskCountIn, float edgeSoftnessIn, const IntPlane* pullGridIn);
    // With a light colour laid under the weight plane (blendLight 1).
    LightJob(HostServices* hostServices, TQXWorld* destinationWorld, TQXWorld* sourceWorld, WarpMap* warpMap,
             GelSampler* gelSampler, uint8_t areaSamplingIn, int32_t edgeModeIn, ArgbPixel lightColourIn,
             WeightPlane weightPlaneIn, int32_t applyModeIn, int32_t mixIn, uint8_t samplingIn,
             SelectrixMask** maskList, int32_t maskCountIn, float edgeSoftnessIn, const IntPlane* pullGridIn);
    // Owns none of the objects it points to.
    ~LightJob() override = default;

    // The whole run: edge tables, edge fade, pull grid, masks, then the bands (posted to the pool or
    // run at once) and the wait for them.
    void Execute() override;
    // Splits rows into at most maxBands bands of at least 4 rows (fewer only when rows < 4).
    void PartitionRows(int32_t rows, int32_t maxBands);

    HostServices* host = nullptr;
    int32_t rowCount = 0;
    int32_t bandCount = 0;
    int32_t bandFirstRow[kMaxStripBands] = {};
    int32_t bandLastRow[kMaxStripBands] = {};  // inclusive
    uint8_t partitionOk = 0;
    TQXWorld* destination = nullptr;  // not owned
    TQXWorld* source = nullptr;       // not owned
    uint8_t ok = 0;
    uint8_t usePool = 0;  // the services' ownPool existed when the job was made
    WarpMap* map = nullptr;          // not owned
    GelSampler* sampler = nullptr;   // over the source; not owned
    uint8_t samplerOk = 0;
    uint8_t areaSampling = 0;        // resample by area instead of by point
    int32_t edgeMode = 0;            // 0..10
    float edgeSoftness = 0.0f;
    uint8_t blendLight = 0;
    uint8_t sampling = 1;            // resample at all (else the lit span is copied)
    ArgbPixel lightColour = ArgbPixel(255, 0, 0, 0);
    WeightPlane weightPlane;
    int32_t applyMode = 0;
    int32_t mix = 256;               // 0..256
    SelectrixMask* masks[kMaxStripMasks] = {};
    int32_t maskCount = 0;
    int32_t mapColumns = 0;
    int32_t mapRows = 0;
    const IntPlane* pullGrid = nullptr;  // weights 0..4096; not owned
    uint8_t copyThrough = 1;  // copy the source outside the lit spans and dim unlit rows

  private:
    void CommonSetUp(HostServices* hostServices, TQXWorld* destinationWorld, TQXWorld* sourceWorld,
                     WarpMap* warpMap, GelSampler* gelSampler);
    // Step 4 of the run for one mask: false when its weight rows could not be had.
    bool ApplyMask(SelectrixMask* mask);
};

// The abstract strip job: declares the operation and holds nothing.
class StripJobBase : public PoolJob
{
  public:
    void Execute() override = 0;
};

// One band of rows of a LightJob's run.
class RowStripJob : public StripJobBase
{
  public:
    RowStripJob() = default;
    // Frees the buffers and destroys the area sampler.
    ~RowStripJob() override;
    RowStripJob(const RowStripJob&) = delete;
    RowStripJob& operator=(const RowStripJob&) = delete;

    // Takes the job's destination width, its pool choice (quiet) and the given settings, and makes
    // the scratch rows, the weight row (blendLight) and the area sampler over the job's source. A
    // missing buffer is shown with AlertOutOfMemory and leaves ok 0.
    void Init(LightJob* job, uint8_t blendLightIn, ArgbPixel colour, int32_t applyModeIn, uint8_t samplingIn,
              int32_t reserved);
    // Renders rows firstRow .. lastRow of the destination.
    void Execute() override;

    int32_t firstRow = 0;
    int32_t lastRow = -1;  // inclusive
    LightJob* lightJob = nullptr;
    HostServices* host = nullptr;
    int32_t width = 0;
    int32_t widthPlusOne = 0;
    WarpNode* scratch[2] = {};  // owned, width + 1 nodes each
    uint8_t ok = 0;
    uint8_t quiet = 0;  // never call HostServices::Progress (the job runs on a worker)
    AreaSampler* areaSampler = nullptr;  // owned
    uint8_t blendLight = 0;
    uint8_t sampling = 1;
    int32_t* weightRow = nullptr;  // owned, width + 1 entries, blendLight only
    ArgbPixel lightColour;
    int32_t applyMode = 0;
    WarpMap* map = nullptr;
    GelSampler* sampler = nullptr;
    uint8_t samplerOk = 0;
    uint8_t areaSampling = 0;
    WeightPlane weightPlane;
    int32_t mix = 256;
    uint8_t copyThrough = 1;

  private:
    // One row; false when the row is unlit.
    bool RenderRow(int32_t y, uint8_t fresh);
};
