#pragma once
// The light the effect renders: a straight band through a centre point along a direction, full out
// to an inner half-width, shaped to zero at the outer half-width, optionally fading behind the
// centre over a falloff length, strengthened by edge light, weighted by the masks and coloured or
// masked by the gel layer.
//
// The render builds one per frame:
//   BandLight light(host, &input, &output, lightParams, blendParams, gelWorld, sampleMode, masks, 2);
//   if (light.ready) light.Render(); else input.CopyTo(output);
//   if (light.status != 0) -> the render's result (-108, already shown as "Memory Allocation Failure!").
// Rows after a stop answer of the host keep what the output held (transparent black). Owned memory
// comes from the class library's allocator (CMemoryException on failure; the constructor releases
// what it holds and passes the exception on).
#include <cstdint>

#include "effect/light_math.h"
#include "effect/light_params.h"
#include "effect/light_renderer.h"
#include "image/lookup_table.h"

class GelColumn;
class LumaByOffset;

class HostServices;
class IntPlane;
class SelectrixMask;
class TQXWorld;
class WorkerPool;

class BandLight : public LightRenderer {
public:
    static constexpr int32_t kMaxMasks = 10;
    static constexpr int32_t kShapeCount = 1024;

    // params and blend by value; input and output must have the same size (the light renders the
    // rows and columns they have in common). masks are not owned; at most kMaxMasks are used.
    BandLight(HostServices* hostServices, TQXWorld* inputWorld, TQXWorld* outputWorld, LightParams params,
              LightBlendParams blend, TQXWorld* gelWorldIn, SampleMode sampleModeIn, SelectrixMask** maskList,
              int32_t maskCountIn);
    ~BandLight() override;

    // Edge map (when edgeIntensity is not 0), View Edges Only, then every output row with the
    // host's stop check before every 64th row and after every row. With the render's worker pool
    // the rows run in bands; the calling thread asks the same checks ahead of each group of rows
    // and renders exactly the rows the loop without a pool would.
    void Render();
    // One output row: intensities (lit rows), Luma Matte, the row driver, the edge alpha.
    void RenderRow(int32_t y);
    // The same with the caller's intensity row and Gel colour row (width entries each).
    void RenderRow(int32_t y, int32_t* intensities, ArgbPixel* gelRow);
    // alpha = min(alpha + ((edgeStrength x e) >> 6), 255) over row y's span, e the weighted edge map.
    void AddEdgeAlpha(int32_t y);
    // Frees what the band light owns.
    void ReleaseTables();

    void FillGelRow(ArgbPixel* gelRow, int32_t y) override;
    void ComputeIntensityRow(int32_t y, int32_t* intensities) override;

    // Fills shapeTable and, when falloffOn, falloffTable.
    void BuildShapeTables();
    // The shape curve at t (16.16), evaluated directly.
    int32_t ShapeValue(float t) const;
    // The spline part of the curve (16.16).
    int32_t SplineShapeValue(float t) const;

    int32_t falloffLength = 0;  // 24.8 pixels
    int32_t falloffCount = 0;   // N: the falloff table holds N + 2 entries
    uint8_t falloffOn = 0;
    LookupTable* shapeTableHandle = nullptr;    // owned: count 1024, capacity 1026, data = shapeTable
    int32_t shapeTable[kShapeCount + 2] = {};   // 16.16
    LookupTable* falloffTableHandle = nullptr;  // owned: count N, capacity N + 2, data = falloffTable
    int32_t* falloffTable = nullptr;            // owned: 16.16 per pixel behind the centre
    float centerY = 0.0f;  // 0.5 less at the host's low quality
    float centerX = 0.0f;
    float directionRadians = 0.0f;
    float sinDir = 0.0f;
    float cosDir = 0.0f;
    float coneHalfWidth = 0.0f;
    float innerHalfWidth = 0.0f;
    int32_t softWidth256 = 0;
    int32_t innerHalfWidth256 = 0;
    int32_t outerHalfWidth256 = 0;
    float centerFraction = 0.0f;
    float shape = 0.0f;
    int32_t* columnSin = nullptr;  // owned: trunc(sinDir x (x - centerX) x 256)
    int32_t* columnCos = nullptr;  // owned: trunc((x - centerX) x cosDir x 256)
    int32_t gelScale = 0;  // 16.16: gel half height / coneHalfWidth (saturated; 0 without a cone)
    EdgeChannel edgeChannel = EdgeChannel::Alpha;
    float edgeDirection = 0.0f;
    float edgeIntensity = 0.0f;
    float edgeThreshold = 0.0f;
    float edgePreBlur = 0.0f;
    float edgePostBlur = 0.0f;
    uint8_t viewEdgesOnly = 0;
    // Owned: input height x input width, written whole by BuildEdgeMap; null unless edgesOn.
    IntPlane* edgeMap = nullptr;
    uint8_t edgesOn = 0;
    uint8_t edgesFromAlpha = 0;
    SelectrixMask* masks[kMaxMasks] = {};
    int32_t maskCount = 0;
    int32_t edgeStrength = 0;
    // The intensity rows read the per-frame profile tables where they were made; 0 makes them
    // divide per pixel (the plain code the tables replace, for tests).
    uint8_t profileTablesOn = 1;
    // The Gel and Luma Gel rows read the sampled gel column through the vectorised row loops where
    // they apply; 0 makes every pixel ask the sampler (for tests).
    uint8_t gelRowsOn = 1;

private:
    // The cross profile's division, set up once: k = (num << profileShift) / profileDivisor, done as
    // an exact multiply (profileDivide) while the soft edge is narrower than 1024 px.
    int32_t profileShift = 16;
    uint32_t profileDivisor = 1;
    ExactDivider profileDivide;
    // Owned, made once per frame when the soft edge is not too wide (softWidth256 + 1 entries, index
    // c - innerHalfWidth256): shapeByDistance the shape factor of each distance of the soft zone for
    // the loops with edges, falloff or Luma Gel; profileValues the finished intensity of every
    // distance (the intensity at index 0, 0 at the last) for the plain loop.
    int32_t* shapeByDistance = nullptr;
    int32_t* profileValues = nullptr;
    int32_t columnSinBound = 0;  // the largest |columnSin[x]|
    GelColumn* gelColumn = nullptr;  // owned: the sampler's column at gelCenterX, when the gel is sampled
    LumaByOffset* lumaByOffset = nullptr;  // owned: the Luma Gel's factors by offset, for the table rows

    using IntensityRowFn = void (BandLight::*)(int32_t, int32_t*);
    // The intensity loop for this frame's gel mode, edges and falloff, chosen once.
    IntensityRowFn intensityRowFn = nullptr;

    template <bool kLumaGel, bool kEdges, bool kEdgeAlpha, bool kFalloff>
    void IntensityRow(int32_t y, int32_t* intensities);
    class RowBands;
    class EdgeBands;
    void BuildEdgeMap();
    // The render's pool when the rows may run in bands (every mask reads its weights read-only).
    WorkerPool* RowPool() const;
    void RenderRowsInBands(WorkerPool* pool);
    int32_t ShapeFactor(int32_t c) const;
    void BuildProfileTables();
    static constexpr int64_t kMaxProfileTable = int64_t{1} << 20;
};
