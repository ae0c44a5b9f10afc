/*
 * Prepares what the light needs to draw a frame: fixed-point settings, row buffers, per-row spans
 * and access to a gel layer. The LightRenderer constructor settles gel and apply modes first,
 * because the blending path, buffers and kernel settings follow from them. FillGelRow,
 * ComputeIntensityRow and ApplyLumaMatte then work on one row at a time, touching only columns
 * from spanStart[y] up to but not including spanEnd[y], so a row's span must be set before they
 * run. Gel colours come from GelSampler, which takes 24.8 positions, row before column.
 */
#include "effect/light_renderer.h"

#include <algorithm>

#include "effect/constant_light_spans.h"
#include "effect/gel_rows.h"
#include "effect/light_math.h"
#include "host/messages.h"
#include "image/cpu_features.h"
#include "image/pixel_math.h"
#include "memory_exception.h"

// The values never fall, and the first two and last two are equal, so the table is level at both
// ends. Each LightRenderer copies it into its own shapeKnots.
const float kShapeKnots[11] = {
    0.0f / 255.0f,   0.0f / 255.0f,   16.0f / 255.0f,  50.0f / 255.0f,  93.0f / 255.0f,  140.0f / 255.0f,
    185.0f / 255.0f, 222.0f / 255.0f, 246.0f / 255.0f, 255.0f / 255.0f, 255.0f / 255.0f,
};

SpanShape::SpanShape(HostServices* hostServices) : host(hostServices) {}

SpanShape::~SpanShape()
{
    ReleaseSpans();
    FxDeleteArrayAndClear(columnDistSq);
}

void SpanShape::ReleaseSpans()
{
    // Without ownership the arrays are only forgotten, not freed. Clearing the pointers matters
    // because a LightRenderer gets here twice, from ReleaseBuffers and again from the base
    // destructor.
    if (ownsSpans) {
        FxDeleteArray(spanStart);
        FxDeleteArray(spanEnd);
        FxDeleteArray(rowLit);
    }
    spanStart = nullptr;
    spanEnd = nullptr;
    rowLit = nullptr;
}

// ---------------------------------------------------------------------------------------------
// GelSampler

namespace {

// The weights (summing to 256) of the four pixels around a 24.8 position, and their weighted sum.
struct BilinearWeights
{
    int32_t w00, w01, w10, w11;

    BilinearWeights(int32_t y, int32_t x)
    {
        // The low byte is the distance above the floor for negative positions too, matching the >>
        // 8 that picks the pixel: -64 is pixel -1 with fraction 192.
        const int32_t fy = y & 255;
        const int32_t fx = x & 255;
        // Only this product is rounded; the other weights are derived from it, so the sum is
        // exactly 256 and a flat area keeps its value. With fx 128 and fy 64 the weights are w11
        // 32, w01 96, w10 32 and w00 96.
        w11 = (fx * fy) >> 8;
        w01 = fx - w11;
        w10 = fy - w11;
        w00 = 256 - fx - fy + w11;
    }
    uint8_t Channel(uint8_t a, uint8_t b, uint8_t c, uint8_t d) const
    {
        return static_cast<uint8_t>((w00 * a + w01 * b + w10 * c + w11 * d) >> 8);
    }
    // Colour is averaged without regard to alpha, so even a fully transparent neighbour tints the
    // result. SampleGeneral chooses the colours of outside pixels with this in mind.
    ArgbPixel Mix(const ArgbPixel& p00, const ArgbPixel& p01, const ArgbPixel& p10, const ArgbPixel& p11) const
    {
        return ArgbPixel(Channel(p00.alpha, p01.alpha, p10.alpha, p11.alpha),
                         Channel(p00.red, p01.red, p10.red, p11.red),
                         Channel(p00.green, p01.green, p10.green, p11.green),
                         Channel(p00.blue, p01.blue, p10.blue, p11.blue));
    }
};

}  // namespace

// The early returns build no row table, and sampling then yields ClearPixel.
GelSampler::GelSampler(const TQXWorld* gelWorld, uint8_t fieldRenderingIn, SampleMode sampleModeIn)
    : world(gelWorld), fieldRendering(fieldRenderingIn), sampleMode(sampleModeIn)
{
    if (world == nullptr)
        return;
    width = world->width;
    height = world->height;
    height256 = height * 256;
    width256 = width * 256;
    if (sampleMode == SampleMode::Resampled || world->pixels == nullptr || height <= 0)
        return;
    // The sampler checks this allocation itself (the caller then finds ok 0), so that a missing
    // table is reported, not dereferenced.
    try {
        rowTable = FxNewArray<const ArgbPixel*>(static_cast<std::size_t>(height));
    } catch (const CMemoryException&) {
        rowTable = nullptr;
        AlertOutOfMemory();
        ok = 0;
        return;
    }
    for (int32_t r = 0; r < height; ++r)
        rowTable[r] = RowAt(*world, r);
}

GelSampler::~GelSampler()
{
    FxDeleteArray(rowTable);
}

// The position is 24.8: y 384 is halfway between rows 1 and 2. A position on the last row or
// column takes the general path, since its next neighbour lies outside.
ArgbPixel GelSampler::Sample(int32_t y, int32_t x) const
{
    if (rowTable != nullptr && sampleMode != SampleMode::Nearest) {
        const int32_t r0 = y >> 8;
        const int32_t c0 = x >> 8;
        // All four pixels inside: no substitution, one weighted sum per channel.
        if (r0 >= 0 && c0 >= 0 && r0 + 1 < height && c0 + 1 < width) {
            const ArgbPixel* top = rowTable[r0] + c0;
            const ArgbPixel* bottom = rowTable[r0 + 1] + c0;
            return BilinearWeights(y, x).Mix(top[0], top[1], bottom[0], bottom[1]);
        }
    }
    return SampleGeneral(y, x);
}

ArgbPixel GelSampler::SampleGeneral(int32_t y, int32_t x) const
{
    if (rowTable == nullptr)
        return ClearPixel;
    if (sampleMode == SampleMode::Nearest) {
        // Truncation toward zero: -255..-1 read index 0.
        const int32_t r = y / 256;
        const int32_t c = x / 256;
        // Because of the truncation, -256 is the first negative position rejected here.
        if (r < 0 || r >= height || c < 0 || c >= width)
            return ClearPixel;
        return rowTable[r][c];
    }
    const int32_t r0 = y >> 8;  // floor
    const int32_t c0 = x >> 8;
    const int32_t r1 = r0 + 1;
    const int32_t c1 = c0 + 1;
    // Gives up only when no neighbour can be inside. A position less than a pixel before the first
    // row still blends, with r0 = -1 and r1 = 0.
    if (c1 < 0 || c0 >= width || r1 < 0 || r0 >= height)
        return ClearPixel;
    // One comparison per side is enough, as the test above has excluded the opposite case.
    const bool row0In = r0 >= 0;
    const bool row1In = r1 < height;
    const bool col0In = c0 >= 0;
    const bool col1In = c1 < width;
    ArgbPixel p00, p01, p10, p11;
    auto read = [&](bool rowIn, int32_t r, bool colIn, int32_t c, ArgbPixel& p) {
        if (rowIn && colIn)
            p = rowTable[r][c];
    };
    read(row0In, r0, col0In, c0, p00);
    read(row0In, r0, col1In, c1, p01);
    read(row1In, r1, col0In, c0, p10);
    read(row1In, r1, col1In, c1, p11);
    // Pixels outside copy the colour of their neighbour inside, with alpha 0: first within each
    // column that lies inside, then across from the inside column.
    auto copyClear = [](const ArgbPixel& from) { return ArgbPixel(0, from.red, from.green, from.blue); };
    // This fades the gel's edge in alpha without darkening its colour. On an opaque gel with y =
    // -64 and x on a whole column, the weights are 64 outside and 192 inside: alpha becomes 191
    // and the colour is unchanged.
    if (col0In) {
        if (!row0In)
            p00 = copyClear(p10);
        else if (!row1In)
            p10 = copyClear(p00);
    }
    if (col1In) {
        if (!row0In)
            p01 = copyClear(p11);
        else if (!row1In)
            p11 = copyClear(p01);
    }
    // Must follow the column step, whose results it reads. At the top left corner only p11 is
    // inside: p01 was copied from it, and now p00 comes from p01 and p10 from p11.
    if (!col0In) {
        p00 = copyClear(p01);
        p10 = copyClear(p11);
    } else if (!col1In) {
        p01 = copyClear(p00);
        p11 = copyClear(p10);
    }
    return BilinearWeights(y, x).Mix(p00, p01, p10, p11);
}

// ---------------------------------------------------------------------------------------------
// LightRenderer

LightRenderer::LightRenderer(HostServices* hostServices, TQXWorld* inputWorld, TQXWorld* outputWorld,
                             LightBlendParams params, SampleMode sampleModeIn, TQXWorld* gelWorldIn)
    : SpanShape(hostServices), input(inputWorld), output(outputWorld)
{
    fieldRendering = 0;
    intensity = TruncToInt32(params.intensity);
    // Percent to 8.8, truncated: 50 gives 128, 33 gives 84.
    ambientFactor = TruncToInt32(static_cast<long double>(2.56) * params.ambient);
    ambientInUse = params.ambient != 100.0f;
    lightColor = params.lightColor;
    applyMode = params.applyMode;
    mix = params.mix;
    shadowTransparent = params.shadowTransparent;
    width = input->width;
    height = input->height;
    // Blending is limited to the area input and output share; a negative size counts as empty.
    blendWidth = std::max<int32_t>(0, std::min<int32_t>(width, output->width));
    blendHeight = std::max<int32_t>(0, std::min<int32_t>(height, output->height));
    columnsPlusOne = output->width + 1;
    rowsPlusOne = output->height + 1;
    gelMode = params.gelMode;
    gelWorld = gelWorldIn;
    gelWidth = gelWorld ? gelWorld->width : 0;
    gelHeight = gelWorld ? gelWorld->height : 0;
    sampleMode = sampleModeIn;
    std::copy(std::begin(kShapeKnots), std::end(kShapeKnots), std::begin(shapeKnots));
    try {
        const std::size_t rows = static_cast<std::size_t>(std::max<int32_t>(height, 0));
        const std::size_t cols = static_cast<std::size_t>(std::max<int32_t>(width, 0));
        spanStart = FxNewArray<int32_t>(rows);
        spanEnd = FxNewArray<int32_t>(rows);
        rowLit = FxNewArray<uint8_t>(rows);
        ownsSpans = 1;

        const int32_t mode = applyMode;
        // In these two modes the gel becomes a luma variant, so gelFromLayer below stays false and
        // no gel colour row is allocated.
        if (mode == static_cast<int32_t>(ApplyMode::Transparency) || mode == static_cast<int32_t>(ApplyMode::Opacity)) {
            if (gelMode == GelMode::Gel)
                gelMode = GelMode::LumaGel;
            else if (gelMode == GelMode::Matte)
                gelMode = GelMode::LumaMatte;
        }
        // After the gel adjustment: Transparency with mix 0 still turns Gel into Luma Gel.
        if (mix == 0.0f)
            applyMode = static_cast<int32_t>(ApplyMode::Normal);
        // A mix between 0 and 1 becomes 0 here but keeps its mode; the kernels then pull the mode
        // result fully back to the light colour.
        mixInt = TruncToInt32(mix);

        // The two flags are independent: Gel sets both, Matte only the first, LumaGel only the
        // second, LumaMatte neither.
        gelFromLayer = gelMode == GelMode::Gel || gelMode == GelMode::Matte;
        gelSampled = gelMode == GelMode::Gel || gelMode == GelMode::LumaGel;
        if (gelSampled) {
            gelSampler = FxNew<GelSampler>(gelWorld, fieldRendering, sampleMode);
            if (!gelSampler->ok) {
                // Already shown as "Memory Allocation Failure!"; the light must not run without it.
                ready = 0;
                status = -108;
            }
        }
        // The direct path has no ambient factor, mix or per-pixel colour, so needing any of them
        // selects the mixed one. Mix is irrelevant in mode 0.
        mixedPath = ambientInUse || (applyMode != 0 && mix != 256.0f) || gelFromLayer;
        lightColor.alpha = 255;

        intensityRow = FxNewArray<int32_t>(cols);
        if (gelMode == GelMode::Gel) {
            gelColorRow = FxNewArray<ArgbPixel>(cols);  // value-initialised: opaque black
            std::fill(gelColorRow, gelColorRow + cols, BlackPixel);
        }
        if (gelMode == GelMode::Matte) {
            clearRow = FxNewArray<ArgbPixel>(cols);
            std::fill(clearRow, clearRow + cols, ClearPixel);
        }

        gelHalfHeight = static_cast<float>(gelHeight * 0.5f);
        gelHalfWidth = static_cast<float>(gelWidth * 0.5f);
        // Keeps the half pixel of an odd size: height 101 gives 12928, which is 50.5 x 256.
        gelCenterY = TruncToInt32(256.0L * gelHalfHeight);
        gelCenterX = TruncToInt32(256.0L * gelHalfWidth);
        gelHeight256 = 2 * gelCenterY;

        // Comes last because it is handed the final mode, mix and opaque light colour. The area is
        // multiplied in 64 bits so that it cannot overflow.
        constantSpans = FxNew<ConstantLightSpans>(applyMode, LightKernelParams{lightColor, ambientFactor, mixInt},
                                                  int64_t{blendWidth} * blendHeight);
    } catch (...) {
        // A constructor that throws never reaches its own destructor, so the buffers must be freed
        // here.
        ReleaseBuffers();
        throw;
    }
}

LightRenderer::~LightRenderer()
{
    ReleaseBuffers();
}

void LightRenderer::ReleaseBuffers()
{
    FxDeleteArrayAndClear(intensityRow);
    FxDeleteArrayAndClear(gelColorRow);
    FxDeleteArrayAndClear(clearRow);
    FxDeleteAndClear(gelSampler);
    FxDeleteAndClear(constantSpans);
    ReleaseSpans();
}

// Whole-pixel positions have no fraction, so bilinear sampling also returns the gel pixel
// unblended. Columns beyond the gel become ClearPixel; with no sampler the row is BlackPixel.
void LightRenderer::FillGelRow(ArgbPixel* gelRow, int32_t y)
{
    const int32_t start = spanStart[y];
    const int32_t end = spanEnd[y];
    for (int32_t x = start; x < end; ++x)
        gelRow[x] = gelSampler ? gelSampler->Sample(y * 256, x * 256) : BlackPixel;
}

// Uniform strength across the span; start must not exceed end.
void LightRenderer::ComputeIntensityRow(int32_t y, int32_t* intensities)
{
    std::fill(intensities + spanStart[y], intensities + spanEnd[y], intensity);
}

namespace {


}  // namespace

void LightRenderer::ApplyLumaMatte(int32_t y, int32_t* intensities)
{
    const int32_t start = spanStart[y];
    const int32_t end = spanEnd[y];
    // Columns the matte does not cover read as ClearPixel: luma 0.
    const bool rowIn = gelWorld != nullptr && gelWorld->pixels != nullptr && y < gelWorld->height;
    // With a gel 300 wide and a span of 200 to 500, columns 200 to 299 go through the matte and
    // the rest become 0. A gel only 100 wide clamps to 200, leaving nothing covered. Without a
    // usable row, covered equals start, so the null gel pointer is never used.
    const int32_t covered = rowIn ? std::clamp<int32_t>(gelWorld->width, start, end) : start;
    const ArgbPixel* gel = rowIn ? RowAt(*gelWorld, y) : nullptr;
    if (covered > start)
        LumaMatteRow(UseAvx2(), gel + start, intensities + start, covered - start);
    std::fill(intensities + covered, intensities + end, 0);
}
