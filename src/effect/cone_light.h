#pragma once
// The framework's cone light: a spotlight at a height above the image plane, aimed at a target on
// it, whose circular cone meets the plane in an ellipse. Inside the ellipse each pixel gets an
// intensity (8.8) from an angular profile with a soft edge (optionally a two-part edge or a ring), a
// cosine distance falloff and optionally the luma of a gel projected through the cone or a luma
// matte. The intensity goes into the output's alpha by one of six alpha modes; the colour channels
// are copied from the input.
//
// A caller builds one, checks ready and calls RenderRow for every output row. No command of the
// light effect builds one.
//
// The cone light's own members live here rather than in LightRenderer: the base creates none of
// them, and this class releases them (ReleaseConeBuffers) before the base releases its own.
#include <cstdint>

#include "effect/light_renderer.h"
#include "image/lookup_table.h"
#include "effect/warp_map.h"
#include "image/pixel.h"

class OffsetLookupTable;
class WarpMap;

enum class ConeAlphaMode : int32_t {
    Replace = 0,   // lit: min(I, 255); unlit: alpha 0
    Invert = 1,    // lit: max(255 - I, 0); unlit: alpha 255
    Add = 2,       // lit: min(a + I, 255); unlit: unchanged
    Subtract = 3,  // lit: max(a - I, 0); unlit: unchanged
    Multiply = 4,  // lit: min((a x I) >> 8, 255); unlit: alpha 0
    Screen = 5,    // lit: 255 - (((255 - a) x (256 - min(I, 256))) >> 8); unlit: unchanged
};

// A point on the image plane, row first.
struct ConePoint
{
    float y = 0.0f;
    float x = 0.0f;
};

// trunc(65536 x acos(x)) for x = (k - 200) x 0.005 (float32 step), k = 0..400, x capped at 1.0.
struct ArccosTable
{
    // Entries 0..400; entry 401 is the guard (a copy of entry 400) read by the interpolation at 400.
    int32_t entries[402] = {};
    float step = 0.0f;
    float scale = 0.0f;
    float offset = 0.0f;
    uint8_t filled = 0;

    // Computes the entries once; does nothing when filled.
    void Fill();
    int32_t Guard() const { return entries[401]; }
};

// Shared by every cone light; filled by the first one on the calling thread.
extern ArccosTable AcosTable;

class ConeLight : public LightRenderer
{
  public:
    // fieldRendering doubles vertical distances; intensity is 8.8 (not scaled by 2.56); edgeBlend
    // >= 0 gives a two-part edge (+0.0 a single edge), < 0 a ring; gelMode is a GelMode value (others
    // act as None); sampleMode is a SampleMode value, 0 for a gel resampled once at output size.
    // The input must be at least the output's size (else ready is 0). The memory exception passes
    // through after everything held is released.
    ConeLight(HostServices* hostServices, TQXWorld* inputWorld, TQXWorld* outputWorld, uint8_t fieldRenderingIn,
              ConePoint light, ConePoint target, float lightHeightIn, float coneAngleDegrees, float intensityIn,
              float edgeBlend, float edgeWidthIn, int32_t alphaModeIn, int32_t gelModeIn, TQXWorld* gelWorldIn,
              int32_t sampleModeIn);
    ~ConeLight() override;

    // Writes output row y (0 .. output height - 1).
    void RenderRow(int32_t y);

    // The cone light's gel colours of row y's lit span (sample modes 1 and 2 only).
    void FillGelRow(ArgbPixel* gelRow, int32_t y) override;
    // The cone light's intensities of row y over [spanStart[y], spanEnd[y]).
    void ComputeIntensityRow(int32_t y, int32_t* intensities) override;

    // The span scans (spot: stop once the profile is full; ring: stop inside the hole).
    void ConeIntensitySpan(int32_t* intensities, int32_t start, int32_t end, int32_t rowTerm, int32_t y);
    void ConeLumaGelSpan(int32_t* intensities, int32_t start, int32_t end, int32_t rowTerm, int32_t y);
    // ((q x intensity) >> 15) x factor >> 16 with q the cosine of the ray's slant (16.16).
    int32_t DistanceFalloff(int32_t rowTerm, int32_t columnTerm, int32_t factor) const;
    // The angular profile (16.16) at pixel (y, x) from the profile table.
    int32_t AxisProfileAt(int32_t y, int32_t x) const;
    // The angle of the cosine c from the cone's axis, as a fraction of the half angle.
    long double AngleRatio(float c) const;
    int32_t SpotProfile(float c) const;
    int32_t RingProfile(float c) const;

    // Gel projection: the gel position (24.8) of output pixel (y, x).
    WarpNode GelPosition(int32_t y, int32_t x) const;
    // The gel's luma (0..65280) at output pixel (y, x).
    uint32_t GelLumaAt(int32_t y, int32_t x) const;
    void BuildGelWarp();
    void BuildGelWarpRow(int32_t i);

    // Frees every buffer and table of the cone light (each may be null).
    void ReleaseConeBuffers();

    int32_t alphaMode = 0;  // a ConeAlphaMode value; others write nothing
    int32_t falloffHeight = 0;  // 24.8, a multiple of 64 for h >= 0
    int32_t heightTerm = 0;     // (falloffHeight >> 6)^2
    float wideEdgeWidth = 0.0f;
    uint8_t twoPartEdge = 0;
    float edgeWidth = 0.0f;
    float narrowWeight = 0.0f;
    float wideWeight = 0.0f;
    float fullBelow = 0.0f;
    float narrowStart = 0.0f;
    uint8_t ringMode = 0;
    float ringInner = 0.0f;
    float ringFull = 0.0f;
    float ringOuter = 0.0f;
    // The factor (1, or below 1 for a light whose farthest corner lies more than sqrt(2^27) pixels
    // away) by which the distance falloff shrinks every distance it measures: the height behind
    // falloffHeight, the columns' and the rows' distances to the light.
    double falloffScale = 1.0;
    int32_t* columnFalloff = nullptr;  // columnsPlusOne: trunc(16 x ((x - light x) x falloffScale)^2)
    float heightSq = 0.0f;
    float* lightToColumn = nullptr;    // columnsPlusOne: light x - x
    float* lightToColumnSq = nullptr;
    float* lightToRow = nullptr;       // rowsPlusOne: light y - y
    float* lightToRowSq = nullptr;
    float halfAngle = 0.0f;            // radians
    // Entry i = the profile at cosine i / 2049 (i = 0..2049), read as i / 2048; entry 2050 = 2049.
    int32_t profileStorage[2051] = {};
    LookupTable profileTable{2049, 2051, 0, profileStorage};

    float axisSin = 0.0f;
    float axisCos = 0.0f;
    int32_t* columnAlong = nullptr;        // 24.8, columnsPlusOne entries
    int32_t* columnAcross = nullptr;
    int32_t* columnAlongCentre = nullptr;
    int32_t* rowAcross = nullptr;          // 24.8, rowsPlusOne entries
    int32_t* rowAlong = nullptr;
    int32_t* rowAlongCentre = nullptr;
    OffsetLookupTable* gelRowTable = nullptr;
    OffsetLookupTable* lateralScaleTable = nullptr;
    OffsetLookupTable* circleWidthTable = nullptr;
    WarpMap* gelWarp = nullptr;  // only while the constructor runs

  private:
    void SetUpGelProjection(int32_t sampleModeIn);
};

// 77 R + 150 G + 29 B (0..65280); below alpha 255, (((alpha x L) >> 8) x 32897) >> 15.
uint32_t LumaOf(ArgbPixel p);
// floor(sqrt(v)) << 6 by the bitwise integer method.
uint32_t FixedSqrt(uint32_t v);
// count pixels of (255, 0, 0, 0).
void FillOpaqueBlack(ArgbPixel* row, int32_t count);
// The squared distance from a light at height z above (y0, x0) to the farthest corner of H x W.
long double FarthestCornerDistanceSq(int32_t h, int32_t w, long double y0, long double x0, long double z);
// The largest and smallest of (cx - x0) cos a + (cy - y0) sin a over the world's four corners.
long double MaxCornerProjection(const TQXWorld& world, long double y0, long double x0, long double a);
long double MinCornerProjection(const TQXWorld& world, long double y0, long double x0, long double a);
