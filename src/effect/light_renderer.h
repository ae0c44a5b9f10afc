#pragma once
// The light renderer family: SpanShape (root: readiness, the render's services and the per-row lit
// spans), LightRenderer (images, light colour, intensity, ambient, apply mode, mix, gel layer and
// the row buffers) and GelSampler (reads the gel layer at 24.8 positions).
//
// Conventions of the family:
// - Intensities are int32 8.8 (256 = 100 %) and may exceed 256; weights and mixes are 0..256.
// - Positions are 24.8 pixels; table values 16.16 (65536 = 1.0).
// - Row y of the span arrays covers the columns [spanStart[y], spanEnd[y]) when rowLit[y] is set, and
//   0 <= spanStart[y] <= spanEnd[y] <= width holds for every lit row.
// - Every float-to-integer conversion truncates toward zero; set-up arithmetic is carried in long
//   double (the precision the target's x87 unit keeps intermediates in), stored where a field is
//   float32, so 32-bit and 64-bit builds agree.
#include <cstdint>

#include "composite/apply_mode.h"
#include "effect/light_params.h"
#include "image/pixel.h"
#include "image/tqx_world.h"

class ConstantLightSpans;
class HostServices;
class GelSampler;

// The root of the family. It owns the one set of span fields, spanStart / spanEnd / rowLit: the
// ellipse form fills and owns them; a LightRenderer allocates its own (ownsSpans 1) or borrows an
// ellipse's (ownsSpans 0, the cone light). Whoever holds ownsSpans frees them.
class SpanShape {
public:
    // The default form, run by every LightRenderer: no geometry, no arrays, ready 1.
    explicit SpanShape(HostServices* hostServices);
    // The ellipse form: the cone of light from (lightY, lightX) at lightHeight aimed at
    // (targetY, targetX) meets the image plane in an ellipse; the spans are its row extents for rows
    // 0..rowCount (inclusive). The caller sets host afterwards. Allocation failures leave ready 0.
    SpanShape(int32_t rowCountIn, int32_t columnCountIn, uint8_t fieldRenderingIn, float lightYIn, float lightXIn,
              float targetYIn, float targetXIn, float lightHeightIn, float coneAngleDegrees, uint8_t deferSpans);
    virtual ~SpanShape();
    SpanShape(const SpanShape&) = delete;
    SpanShape& operator=(const SpanShape&) = delete;

    // Derived ellipse values, the span arrays (rowCount + 1 entries) and BuildSpans.
    void PrepareEllipse();
    // Fills spanStart / spanEnd / rowLit for rows 0..rowCount from the ellipse.
    void BuildSpans();
    // Frees the span arrays when this object owns them, and forgets them either way.
    void ReleaseSpans();

    uint8_t fieldRendering = 0;   // rows are fields: vertical distances doubled (0 on this effect's roads)
    float spanSemiMinor = 0.0f;   // semi-minor axis used by the span solver
    float axisRatio = 0.0f;
    int32_t rowCount = 0;
    int32_t columnCount = 0;
    float eccentricity = 0.0f;
    float latusRectum = 0.0f;
    float focus1Y = 0.0f, focus1X = 0.0f, focus2Y = 0.0f, focus2X = 0.0f;
    uint8_t ready = 1;            // the light may be rendered
    // 0, or -108 after an allocation failure already shown with AlertOutOfMemory: the render
    // returns it so that the host does not keep the frame.
    int16_t status = 0;
    float shapeCenterY = 0.0f, shapeCenterX = 0.0f;
    float axisAngleRad = 0.0f;
    float tiltRad = 0.0f;
    int32_t tiltDeg16_16 = 0;
    float axisAngleDeg = 0.0f;
    float majorAxis = 0.0f, minorAxis = 0.0f;
    float semiMajor = 0.0f, semiMinor = 0.0f;
    float majorSq = 0.0f, minorSq = 0.0f, semiMajorSq = 0.0f, semiMinorSq = 0.0f;
    int32_t axisAngleDeg24_8 = 0;
    float preparedSemiMajorSq = 0.0f, preparedSemiMinorSq = 0.0f, preparedAxisProduct = 0.0f;

    int32_t* spanStart = nullptr;  // per row: first lit column
    int32_t* spanEnd = nullptr;    // per row: one past the last lit column
    uint8_t* rowLit = nullptr;     // per row: the row has a span at all
    float* columnDistSq = nullptr; // ellipse form: (x - centre x)^2 for x = 0..columnCount
    uint8_t ownsSpans = 1;         // spanStart / spanEnd / rowLit are this object's to free

    float lightHeight = 0.0f;
    float lightY = 0.0f, lightX = 0.0f;
    float coneAngleRad = 0.0f;
    float targetY = 0.0f, targetX = 0.0f;
    float unitX = 0.0f, unitY = 0.0f, unitZ = 0.0f;  // ((lx - tx) / L, (ly - ty) / L, -H / L)
    float farReach = 0.0f, nearReach = 0.0f, centerDistance = 0.0f;

    HostServices* host = nullptr;  // the render's services, not owned
};

// Reads the gel layer at 24.8 positions of its own pixel grid, nearest or bilinear.
class GelSampler {
public:
    // Builds the row table (one address per image row) unless the sample mode is Resampled or the
    // world has no pixels. The row table comes from the non-throwing allocator: when it cannot be
    // had, AlertOutOfMemory is shown and ok stays 0.
    GelSampler(const TQXWorld* gelWorld, uint8_t fieldRenderingIn, SampleMode sampleModeIn);
    ~GelSampler();
    GelSampler(const GelSampler&) = delete;
    GelSampler& operator=(const GelSampler&) = delete;

    // The gel colour at row y, column x (24.8). Positions that miss the gel give ClearPixel, and so
    // does every position when there is no row table.
    ArgbPixel Sample(int32_t y, int32_t x) const;
    // Sample without its fast path for bilinear positions whose four pixels lie inside (the two
    // must agree byte for byte).
    ArgbPixel SampleGeneral(int32_t y, int32_t x) const;

    const TQXWorld* world = nullptr;  // the gel world, not owned; read only through the row table
    int32_t width = 0;
    int32_t height = 0;
    uint8_t fieldRendering = 0;
    SampleMode sampleMode = SampleMode::Nearest;
    int32_t height256 = 0;
    int32_t width256 = 0;
    uint8_t ok = 1;
    const ArgbPixel** rowTable = nullptr;  // owned, height entries
};

class LightRenderer : public SpanShape {
public:
    // Takes the blend settings; allocates the span arrays (height entries), the intensity row and,
    // for the Gel mode, the gel colour row. A sampler without its row table clears ready (status
    // -108). Other allocations come from the class library allocator (CMemoryException); the
    // constructor then releases what it holds and passes the exception on.
    LightRenderer(HostServices* hostServices, TQXWorld* inputWorld, TQXWorld* outputWorld, LightBlendParams params,
                  SampleMode sampleModeIn, TQXWorld* gelWorldIn);
    ~LightRenderer() override;

    // Frees every owned buffer and object (and the spans when ownsSpans).
    void ReleaseBuffers();

    // Gel colour of every column of row y's lit span into gelRow (gelRow points at column 0). The
    // base reads the gel at the pixel itself.
    virtual void FillGelRow(ArgbPixel* gelRow, int32_t y);
    // Intensity (8.8) of every column of row y's lit span into intensities (column 0 first); called
    // only for lit rows. The base lights the span evenly with the intensity.
    virtual void ComputeIntensityRow(int32_t y, int32_t* intensities);

    // Luma Matte: intensities[x] = (luma of the gel pixel (y, x), alpha-weighted) x intensities[x] >> 16
    // over the span. Gel pixels outside the gel world count as ClearPixel.
    void ApplyLumaMatte(int32_t y, int32_t* intensities);

    // The two row drivers: write output row y from input row y and the row's intensities. The Gel
    // mode fills its colours into gelRow (a row of width entries), gelColorRow when null.
    void BlendRowDirect(int32_t y, int32_t* intensities);
    void BlendRowMixed(int32_t y, int32_t* intensities, ArgbPixel* gelRow = nullptr);

    // Blender A: the constant light colour with ambient and mix over [inStart, inEnd).
    void BlendLightSpan(const ArgbPixel* inStart, const ArgbPixel* inEnd, ArgbPixel* outStart,
                        const int32_t* intensities) const;
    // Blender B: one colour per pixel (colours aligned with inStart); scales the intensities in place
    // by the colours' alpha.
    void BlendGelSpan(const ArgbPixel* inStart, const ArgbPixel* inEnd, ArgbPixel* outStart, int32_t* intensities,
                      const ArgbPixel* colours) const;
    // Blender B with the colours of gel world row y from column spanStart[y] (Matte).
    void BlendGelSpanFromWorld(const ArgbPixel* inStart, const ArgbPixel* inEnd, ArgbPixel* outStart,
                               int32_t* intensities, int32_t y) const;
    // Pulls result toward the light colour where the source is partly transparent (source alpha < 255).
    void FixTransparentPixel(ArgbPixel* result, const int32_t* weight, const ArgbPixel* source) const;

    TQXWorld* input = nullptr;   // not owned
    TQXWorld* output = nullptr;  // not owned
    int32_t intensity = 0;       // 8.8
    int32_t ambientFactor = 256; // 8.8: trunc(2.56 x ambient)
    uint8_t ambientInUse = 0;
    uint8_t mixedPath = 0;       // rows go through BlendRowMixed
    ArgbPixel lightColor;        // alpha always 255
    int32_t applyMode = 0;       // ApplyMode 0..22 (others act as Normal)
    float mix = 256.0f;          // 256.0 = 100 %
    int32_t mixInt = 256;        // trunc(mix), taken once for the kernels
    uint8_t shadowTransparent = 0;
    int32_t width = 0;           // the input's width: row buffers hold this many entries
    int32_t height = 0;          // the input's height: the span arrays hold this many entries
    // Rows and columns the input and output have in common: the light writes only these (the render
    // passes images of one size).
    int32_t blendWidth = 0;
    int32_t blendHeight = 0;
    int32_t columnsPlusOne = 0;
    int32_t rowsPlusOne = 0;
    int32_t* intensityRow = nullptr;  // owned, width entries
    ArgbPixel* gelColorRow = nullptr; // owned, Gel mode only, opaque black to start
    // Matte only: width ClearPixels, the colours of columns the matte layer does not cover.
    ArgbPixel* clearRow = nullptr;  // owned
    GelMode gelMode = GelMode::None;  // after the Transparency / Opacity adjustment
    uint8_t gelFromLayer = 0;         // Gel or Matte
    uint8_t gelSampled = 0;           // Gel or Luma Gel
    TQXWorld* gelWorld = nullptr;     // not owned; the input when "Gel/Matte" is None
    float gelHalfHeight = 0.0f;
    float gelHalfWidth = 0.0f;
    int32_t gelCenterY = 0;  // 24.8
    int32_t gelCenterX = 0;  // 24.8
    int32_t gelHeight256 = 0;
    int32_t gelWidth = 0;
    int32_t gelHeight = 0;
    GelSampler* gelSampler = nullptr;  // owned, made when gelSampled
    SampleMode sampleMode = SampleMode::Nearest;
    // The shape curve's spline knots {0, 0, 16, 50, 93, 140, 185, 222, 246, 255, 255} / 255.
    float shapeKnots[11] = {};
    TQXWorld* resampledGel = nullptr;  // the cone light's gel at output size; never made here
    // Owned: the constant-light blenders' fast loops and tables for this frame's mode and light;
    // used while the settings they were made for hold.
    ConstantLightSpans* constantSpans = nullptr;
};

// FixTransparentPixel with the given colour instead of the light colour.
void FixTransparentGelPixel(ArgbPixel* result, const int32_t* weight, const ArgbPixel* source,
                            const ArgbPixel* colour);

// The shape curve's eleven spline knots, k / 255 rounded to float32.
extern const float kShapeKnots[11];
