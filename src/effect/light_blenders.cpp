/*
 * Lights spans of pixels in a chosen apply mode and builds whole output rows from them. Each mode
 * is compiled as its own span loop, and three tables indexed by mode hold these loops for ambient
 * light, gel colours and direct light. The renderer's row drivers first fill the pixels outside
 * the lit span, then blend the span, then with Shadow Transparent scale its alpha by the
 * intensities. That order matters, because the gel blenders rewrite the intensities that the last
 * step reads. Where constantSpans covers the mode and parameters, it takes the place of the
 * table's loop.
 */
#include "effect/light_blenders.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <utility>

#include "composite/hsl_color.h"
#include "effect/constant_light_spans.h"
#include "effect/light_math.h"
#include "effect/light_renderer.h"
#include "image/tqx_world.h"

namespace {

constexpr int32_t kNormal = static_cast<int32_t>(ApplyMode::Normal);
constexpr int32_t kLightness = static_cast<int32_t>(ApplyMode::Lightness);
constexpr int32_t kTransparency = static_cast<int32_t>(ApplyMode::Transparency);
constexpr int32_t kOpacity = static_cast<int32_t>(ApplyMode::Opacity);
// Size of the three tables, so the modes with a loop of their own are 0..22. A mode added past
// that falls back to Normal until this count grows.
constexpr int32_t kModeCount = 23;

// The whole-number lightness (max + min) >> 1 of a colour.
inline int32_t IntLightness(const ArgbPixel& p)
{
    // For red 250, green 100, blue 50 this is (250 + 50) >> 1 = 150; the middle channel has no
    // influence.
    return (std::max({p.red, p.green, p.blue}) + std::min({p.red, p.green, p.blue})) >> 1;
}

// The source's hue and saturation at the given lightness.
inline ArgbPixel WithLightness(const ArgbPixel& source, int32_t lightness)
{
    HslColor hsl;
    hsl.FromPixel(source);
    hsl.lightness = static_cast<float>(lightness);
    ArgbPixel m;
    hsl.ToPixel(m);
    return m;
}

// The source colour scaled by k / 256, alpha kept: at k = 128 a channel of 200 becomes 100, and at
// 256 it is unchanged. The casts keep the low 8 bits, so k has to lie in 0..256 for every channel
// value to fit.
inline ArgbPixel Dim(const ArgbPixel& s, int32_t k)
{
    return ArgbPixel(s.alpha, static_cast<uint8_t>((s.red * k) >> 8), static_cast<uint8_t>((s.green * k) >> 8),
                     static_cast<uint8_t>((s.blue * k) >> 8));
}

// base weighted toward value by w, per colour channel, with the given alpha.
inline ArgbPixel WeightedRgb(const ArgbPixel& base, const ArgbPixel& value, int32_t w, uint8_t alpha)
{
    return ArgbPixel(alpha, static_cast<uint8_t>(Weighted(base.red, value.red, w)),
                     static_cast<uint8_t>(Weighted(base.green, value.green, w)),
                     static_cast<uint8_t>(Weighted(base.blue, value.blue, w)));
}

// Transparency lowers and Opacity raises the alpha by the intensity; the colour stays.
template <int32_t Mode>
inline ArgbPixel AlphaStep(const ArgbPixel& s, int32_t i)
{
    ArgbPixel r = s;
    if (i != 0) {
        // The sum is taken in 64 bits because i may be any 32-bit value. With alpha 200 and i =
        // 100, Transparency gives 100 and Opacity gives 300, clamped to 255.
        const int64_t a = Mode == kTransparency ? int64_t{s.alpha} - i : int64_t{s.alpha} + i;
        r.alpha = static_cast<uint8_t>(std::clamp<int64_t>(a, 0, 255));
    }
    return r;
}

// Blender A's pixel: constant light, ambient and mix.
template <int32_t Mode>
inline ArgbPixel AmbientLightPixel(const ArgbPixel& s, int32_t i, int32_t lightLightness,
                                   const LightKernelParams& k)
{
    ArgbPixel r;
    if constexpr (Mode == kLightness) {
        ArgbPixel m = WithLightness(s, lightLightness);
        // The mix runs from the light's own colour at 0 to the relit source colour at 256, where
        // the step can be skipped.
        if (k.mix < 256)
            m = WeightedRgb(k.light, m, k.mix, m.alpha);
        // The intensity is capped at 256, the full weight, so brighter light cannot push past the
        // target colour. The result takes the source's alpha, so whatever alpha m carries is
        // dropped here.
        r = WeightedRgb(Dim(s, k.ambientFactor), m, std::min(i, 256), s.alpha);
    } else if constexpr (HasLightKernel(Mode)) {
        BlendLightPixel<static_cast<ApplyMode>(Mode)>(&r, &s, i, k);
    } else {
        // Normal: the mix does not enter.
        r = WeightedRgb(Dim(s, k.ambientFactor), k.light, std::min(i, 256), s.alpha);
    }
    return r;
}

// Blender C's pixel: constant light weighted by the intensity alone.
template <int32_t Mode>
inline ArgbPixel DirectLightPixel(const ArgbPixel& s, int32_t i, int32_t lightLightness,
                                  const ArgbPixel& light)
{
    ArgbPixel r;
    if constexpr (Mode == kLightness) {
        // Unlike the ambient version, the base is the undimmed source, so an intensity of 0 leaves
        // the pixel as it was.
        r = WeightedRgb(s, WithLightness(s, lightLightness), std::min(i, 256), s.alpha);
    } else if constexpr (HasLightKernel(Mode)) {
        BlendDirectPixel<static_cast<ApplyMode>(Mode)>(&r, &s, i, light);
    } else {
        r = WeightedRgb(s, light, std::min(i, 256), s.alpha);
    }
    return r;
}

// Blenders A and C (Direct): one constant light; Transparency and Opacity only step the alpha (no
// ambient, no mix, no fix-up).
template <int32_t Mode, bool Direct>
void ConstantLightSpan(const ArgbPixel* in, const ArgbPixel* inEnd, ArgbPixel* out,
                       const int32_t* intensities, const LightKernelParams& k)
{
    const ArgbPixel light = k.light;
    // Computed once per span, as the light is constant. The Transparency and Opacity loops never
    // read it, hence the attribute.
    [[maybe_unused]] const int32_t lightLightness = IntLightness(light);
    for (; in < inEnd; ++in, ++out, ++intensities) {
        // The source is copied before the output is written, so in and out may be the same row.
        const ArgbPixel s = *in;
        const int32_t i = *intensities;
        if constexpr (Mode == kTransparency || Mode == kOpacity) {
            *out = AlphaStep<Mode>(s, i);
            continue;
        } else {
            ArgbPixel r;
            if constexpr (Direct)
                r = DirectLightPixel<Mode>(s, i, lightLightness, light);
            else
                r = AmbientLightPixel<Mode>(s, i, lightLightness, k);
            if (i != 0 && s.alpha < 255)
                FixTransparentColor(&r, i, s.alpha, light);
            *out = r;
        }
    }
}

// Blender B: a colour per pixel; its alpha scales the intensity, written back.
template <int32_t Mode>
void GelSpan(const ArgbPixel* in, const ArgbPixel* inEnd, ArgbPixel* out, int32_t* intensities,
             const ArgbPixel* colours, const LightKernelParams& k)
{
    for (; in < inEnd; ++in, ++out, ++intensities, ++colours) {
        const ArgbPixel s = *in;
        const ArgbPixel g = *colours;
        int32_t i = *intensities;
        // An opaque gel pixel skips the scaling, since (255 x 1000) >> 8 would give 996 instead of
        // 1000. At alpha 128 an intensity of 1000 becomes 500, and at alpha 0 it becomes 0. The
        // stored value is what BlendRowMixed later multiplies into the output alpha.
        if (g.alpha < 255) {
            i = SaturateToInt32((int64_t{g.alpha} * i) >> 8);
            *intensities = i;
        }
        ArgbPixel r;
        if constexpr (HasLightKernel(Mode)) {
            BlendGelPixel<static_cast<ApplyMode>(Mode)>(&r, &s, i, g, k);
        } else {
            // Brightening works on copies, so that g and i are still the unbrightened colour and
            // intensity when the transparent pixel is fixed up below.
            ArgbPixel c = g;
            int32_t w = i;
            BrightenGelColor(c, w);
            if constexpr (Mode == kLightness) {
                ArgbPixel m = WithLightness(s, IntLightness(c));
                if (k.mix < 256)
                    m = WeightedRgb(c, m, k.mix, m.alpha);
                r = WeightedRgb(Dim(s, k.ambientFactor), m, w, s.alpha);
            } else {
                // Normal, and Transparency, Opacity and unknown modes with it.
                r = WeightedRgb(Dim(s, k.ambientFactor), c, w, s.alpha);
            }
        }
        // i is the intensity after the gel's alpha was applied, so a gel pixel of alpha 0 never
        // triggers the fix-up.
        if (i != 0 && s.alpha < 255)
            FixTransparentColor(&r, i, s.alpha, g);  // the colour before brightening
        *out = r;
    }
}

// Expands the sequence 0..N-1 into one instantiation per mode, so the entry at index m is the loop
// for mode m. The mode is thus chosen once per span and not per pixel.
template <std::size_t... I>
constexpr std::array<LightSpanFn, sizeof...(I)> MakeLightSpans(std::index_sequence<I...>)
{
    return {&ConstantLightSpan<static_cast<int32_t>(I), false>...};
}
template <std::size_t... I>
constexpr std::array<GelSpanFn, sizeof...(I)> MakeGelSpans(std::index_sequence<I...>)
{
    return {&GelSpan<static_cast<int32_t>(I)>...};
}
template <std::size_t... I>
constexpr std::array<LightSpanFn, sizeof...(I)> MakeDirectSpans(std::index_sequence<I...>)
{
    return {&ConstantLightSpan<static_cast<int32_t>(I), true>...};
}

constexpr auto kLightSpans = MakeLightSpans(std::make_index_sequence<kModeCount>{});
constexpr auto kGelSpans = MakeGelSpans(std::make_index_sequence<kModeCount>{});
constexpr auto kDirectSpans = MakeDirectSpans(std::make_index_sequence<kModeCount>{});

// The one place where an apply mode outside the popup's items becomes Normal.
constexpr int32_t SpanModeIndex(int32_t mode)
{
    // The result is within 0..22 for any input: -1 and 23 both give Normal. The lookups below
    // index their tables with it unchecked.
    return mode >= 0 && mode < kModeCount ? mode : kNormal;
}

}  // namespace

// The returned pointer is never null. The loop writes one output pixel per input pixel and only
// reads the intensities, of which it needs as many as there are pixels.
LightSpanFn LightSpanBlender(int32_t mode)
{
    return kLightSpans[SpanModeIndex(mode)];
}

// The returned loop needs one colour per pixel and, unlike the other two kinds, may change the
// intensities.
GelSpanFn GelSpanBlender(int32_t mode)
{
    return kGelSpans[SpanModeIndex(mode)];
}

LightSpanFn DirectSpanBlender(int32_t mode)
{
    return kDirectSpans[SpanModeIndex(mode)];
}

// ---------------------------------------------------------------------------------------------
// LightRenderer's blenders and row drivers

void FixTransparentGelPixel(ArgbPixel* result, const int32_t* weight, const ArgbPixel* source,
                            const ArgbPixel* colour)
{
    FixTransparentColor(result, *weight, source->alpha, *colour);
}

void LightRenderer::FixTransparentPixel(ArgbPixel* result, const int32_t* weight, const ArgbPixel* source) const
{
    FixTransparentColor(result, *weight, source->alpha, lightColor);
}

// The parameters are gathered from the renderer's current fields on each call, and constantSpans
// is asked whether it covers exactly these before it is used.
void LightRenderer::BlendLightSpan(const ArgbPixel* inStart, const ArgbPixel* inEnd, ArgbPixel* outStart,
                                   const int32_t* intensities) const
{
    const LightKernelParams k{lightColor, ambientFactor, mixInt};
    if (constantSpans != nullptr && constantSpans->CoversAmbient(applyMode, k))
        constantSpans->BlendAmbient(inStart, inEnd, outStart, intensities);
    else
        LightSpanBlender(applyMode)(inStart, inEnd, outStart, intensities, k);
}

void LightRenderer::BlendGelSpan(const ArgbPixel* inStart, const ArgbPixel* inEnd, ArgbPixel* outStart,
                                 int32_t* intensities, const ArgbPixel* colours) const
{
    const LightKernelParams k{lightColor, ambientFactor, mixInt};
    if (constantSpans != nullptr && constantSpans->CoversGel(applyMode, k))
        constantSpans->BlendGel(inStart, inEnd, outStart, intensities, colours);
    else
        GelSpanBlender(applyMode)(inStart, inEnd, outStart, intensities, colours, k);
}

// The colours come from gelWorld at the same row and columns as the pixels, without sampling. The
// span is split where the matte ends.
void LightRenderer::BlendGelSpanFromWorld(const ArgbPixel* inStart, const ArgbPixel* inEnd, ArgbPixel* outStart,
                                          int32_t* intensities, int32_t y) const
{
    // Must be the column inStart stands at, since it is the offset into the matte's row.
    const int32_t start = spanStart[y];
    const int32_t count = static_cast<int32_t>(inEnd - inStart);
    // Columns (and rows) the matte does not cover take ClearPixel colours.
    const bool rowIn = gelWorld != nullptr && gelWorld->pixels != nullptr && y < gelWorld->height;
    // With a matte 100 wide, a span of 50 pixels from column 80 has 20 covered and 30 not. A span
    // starting past the matte's right edge gives a negative difference, clamped to 0.
    const int32_t covered = rowIn ? std::clamp<int32_t>(gelWorld->width - start, 0, count) : 0;
    if (covered > 0)
        BlendGelSpan(inStart, inStart + covered, outStart, intensities, RowAt(*gelWorld, y) + start);
    // clearRow is read from its beginning whatever the column, so it must hold at least count -
    // covered pixels.
    if (covered < count && clearRow != nullptr)
        BlendGelSpan(inStart + covered, inEnd, outStart + covered, intensities + covered, clearRow);
}

namespace {

// The lit span of row y inside [0, width]. The light never produces another, but nothing past
// the row may be written whatever the spans hold.
inline void SpanInRow(const LightRenderer& r, int32_t y, int32_t width, int32_t& start, int32_t& end)
{
    assert(r.spanStart[y] >= 0 && r.spanStart[y] <= r.spanEnd[y] && r.spanEnd[y] <= r.width);
    // The clamps also act in builds where the assert is compiled out. start comes first because it
    // is the lower bound for end, which keeps start <= end: at width 100, a span of 90..120
    // becomes 90..100.
    start = std::clamp(r.spanStart[y], 0, width);
    end = std::clamp(r.spanEnd[y], start, width);
}

}  // namespace

// Draws one row without ambient, mix or gel: pixels outside the lit span are copied, or cleared
// with Shadow Transparent. intensities is indexed by column from the row's left edge.
void LightRenderer::BlendRowDirect(int32_t y, int32_t* intensities)
{
    const int32_t w = blendWidth;
    const ArgbPixel* in = RowAt(*input, y);
    ArgbPixel* out = RowAt(*output, y);
    if (!rowLit[y]) {
        if (shadowTransparent)
            FillRow(out, &ClearPixel, w);
        else
            CopyRow(in, out, w);
        return;
    }
    int32_t start, end;
    SpanInRow(*this, y, w, start, end);
    if (shadowTransparent) {
        FillRow(out, &ClearPixel, start);
        FillRow(out + end, &ClearPixel, w - end);
    } else {
        CopyRow(in, out, start);
        CopyRow(in + end, out + end, w - end);
    }
    const LightKernelParams k{lightColor, ambientFactor, mixInt};
    if (constantSpans != nullptr && constantSpans->CoversDirect(applyMode, k))
        constantSpans->BlendDirect(in + start, in + end, out + start, intensities + start);
    else
        DirectSpanBlender(applyMode)(in + start, in + end, out + start, intensities + start, k);
    // Has to follow the blend, which writes the output pixels whose alpha is scaled here.
    if (shadowTransparent)
        MultiplyRowAlpha(out + start, intensities + start, end - start);
}

// Draws one row with ambient, mix and the optional gel. intensities is indexed by column and may
// be changed within the lit span when a gel or matte is in use.
void LightRenderer::BlendRowMixed(int32_t y, int32_t* intensities, ArgbPixel* gelRow)
{
    const int32_t w = blendWidth;
    const ArgbPixel* in = RowAt(*input, y);
    ArgbPixel* out = RowAt(*output, y);
    // Outside the light: dimmed by the ambient, or kept; with Shadow Transparent cleared (dimmed
    // rows) or kept with alpha 0 (undimmed pixels beside the span).
    // ScaleRowColor, and at a factor of 0 CopyAlphaToBlackRow, in one vectorised loop.
    auto dim = [&](const ArgbPixel* from, ArgbPixel* to, int32_t count) { DimRowColour(from, to, count, ambientFactor); };
    if (!rowLit[y]) {
        if (shadowTransparent)
            FillRow(out, &ClearPixel, w);
        else if (ambientInUse)
            dim(in, out, w);
        else
            CopyRow(in, out, w);
        return;
    }
    int32_t start, end;
    SpanInRow(*this, y, w, start, end);
    if (ambientInUse) {
        if (shadowTransparent) {
            FillRow(out, &ClearPixel, start);
            FillRow(out + end, &ClearPixel, w - end);
        } else {
            dim(in, out, start);
            dim(in + end, out + end, w - end);
        }
    } else if (shadowTransparent) {
        CopyRowClearAlpha(in, out, start);
        CopyRowClearAlpha(in + end, out + end, w - end);
    } else {
        CopyRow(in, out, start);
        CopyRow(in + end, out + end, w - end);
    }
    // An empty span skips the blending, and with it the work of filling a gel row.
    if (start < end) {
        if (gelMode == GelMode::Matte) {
            BlendGelSpanFromWorld(in + start, in + end, out + start, intensities + start, y);
        } else if (gelMode == GelMode::Gel) {
            const ArgbPixel* colours = nullptr;
            if (sampleMode == SampleMode::Resampled && resampledGel != nullptr && resampledGel->pixels != nullptr) {
                colours = RowAt(*resampledGel, y);
            } else {
                // The caller's buffer is preferred over the renderer's own gelColorRow, which is
                // shared by all calls on this renderer; rows drawn at the same time therefore each
                // need a gelRow.
                ArgbPixel* row = gelRow != nullptr ? gelRow : gelColorRow;
                FillGelRow(row, y);
                colours = row;
            }
            // Both colour rows are indexed from column 0, so the span's start is added here just
            // as for the pixels.
            BlendGelSpan(in + start, in + end, out + start, intensities + start, colours + start);
        } else {
            BlendLightSpan(in + start, in + end, out + start, intensities + start);
        }
    }
    // After a gel or matte these are the intensities already scaled by its alpha, so a
    // half-transparent gel pixel also lowers the output alpha.
    if (shadowTransparent)
        MultiplyRowAlpha(out + start, intensities + start, end - start);
}
