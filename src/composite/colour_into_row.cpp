/*
 * Blends one constant colour into a row in place, using a separate loop compiled for each mode
 * number. The two entry points pick a loop from a table indexed by mode, with mix 256 going to a
 * table whose loops leave out the dimming. Each colour loop builds a layer pixel, runs the mode's
 * kernel on it against a copy of the row pixel, then weighs the result back. The weights array is
 * output as well as input, because the colour loops store clamped weights in it.
 */
#include "composite/colour_into_row.h"

#include <array>
#include <utility>

#include "composite/apply_kernels.h"

namespace {

// mix and weights outside 0..256 are outside the contract; held within +-2^22 so no product overflows.
inline int32_t Bounded(int32_t v) { return v < -(1 << 22) ? -(1 << 22) : (v > (1 << 22) ? (1 << 22) : v); }

// w 256 gives k and w 0 gives from. The shift rounds down, not toward zero: k 10, from 13, w 128
// gives -384 >> 8 = -2, so 11.
inline uint8_t Toward(int32_t k, int32_t from, int32_t w)
{
    return static_cast<uint8_t>(from + (((k - from) * w) >> 8));
}

// Transparency lowers and Opacity raises alpha by the weight; colour, mix and weights untouched.
template <bool Raise>
void AlphaLoop(ArgbPixel* row, int32_t count, const int32_t* weights)
{
    for (int32_t i = 0; i < count; ++i) {
        // Weights are not cut to 256 or written back here; the clamp on the sum does the limiting,
        // so alpha 200 raised by 100 stops at 255.
        const int32_t w = Bounded(weights[i]);
        if (w == 0) continue;
        const int32_t a = Raise ? row[i].alpha + w : row[i].alpha - w;
        row[i].alpha = static_cast<uint8_t>(a < 0 ? 0 : (a > 255 ? 255 : a));
    }
}

using ColourFn = void (*)(ArgbPixel*, ArgbPixel, int32_t, int32_t*, int32_t);

// FullMix = true: the weight step starts from the undimmed base and is skipped at 256; otherwise
// weight-0 pixels are dimmed by mix and the step starts from the dimmed base.
template <int Mode, bool FullMix>
void ColourLoop(ArgbPixel* row, ArgbPixel colour, int32_t count, int32_t* weights, int32_t mixIn)
{
    if constexpr (Mode == 21 || Mode == 22) {
        (void)colour, (void)mixIn;
        AlphaLoop<Mode == 22>(row, count, weights);
    } else {
        const int32_t mix = Bounded(mixIn);
        ArgbPixel base;  // the one scratch pixel
        for (int32_t i = 0; i < count; ++i) {
            int32_t w = weights[i];
            if (w == 0) {
                // A weight of 0 skips the kernel but still dims: with mix 128, red 201 becomes
                // 100.
                if constexpr (!FullMix) ScalePixelRgb(&row[i], mix);
                continue;
            }
            // Only the upper end is clamped before the write-back; a negative weight is stored
            // back unchanged.
            if (w >= 256) w = 256;
            weights[i] = w;
            w = Bounded(w);
            base = row[i];
            ArgbPixel k(base.alpha, colour.red, colour.green, colour.blue);  // the layer pixel
            if constexpr (Mode >= 1 && Mode <= 20) ApplyPixel<static_cast<ApplyMode>(Mode)>(k, base);
            if constexpr (FullMix) {
                // At 256 Toward would return k itself, so the skip saves work without changing a
                // byte.
                if (w < 256) {
                    k.red = Toward(k.red, base.red, w);
                    k.green = Toward(k.green, base.green, w);
                    k.blue = Toward(k.blue, base.blue, w);
                }
                // Restores the row's alpha whatever the kernel left in k.
                k.alpha = base.alpha;
                row[i] = k;
            } else {
                row[i] = k;
                // The kernel result must already be in row[i], since the function reads it from
                // there before overwriting it with base.
                LerpFromDimmedBase(&row[i], &base, w, mix);
            }
        }
    }
}

template <bool FullMix, std::size_t... I>
constexpr std::array<ColourFn, sizeof...(I)> MakeColourTable(std::index_sequence<I...>)
{
    return {&ColourLoop<static_cast<int>(I), FullMix>...};
}

// Modes 0..22; any other value is Normal (index 0).
template <bool FullMix>
constexpr auto kColourLoops = MakeColourTable<FullMix>(std::make_index_sequence<23>{});

template <bool FullMix>
ColourFn ColourLoopFor(int32_t mode)
{
    // Testing both ends keeps negative modes from indexing before the table.
    return kColourLoops<FullMix>[mode >= 0 && mode <= 22 ? mode : 0];
}

}  // namespace

void BlendColorIntoRowFullMix(ArgbPixel* row, ArgbPixel colour, int32_t count, int32_t* weights, int32_t mode)
{
    ColourLoopFor<true>(mode)(row, colour, count, weights, 256);
}

void BlendColorIntoRow(ArgbPixel* row, ArgbPixel colour, int32_t count, int32_t* weights, int32_t mode,
                       int32_t mix)
{
    // Dimming by 256 changes nothing, (v * 256) >> 8 being v, so the shorter loops give the same
    // bytes.
    if (mix == 256) {
        BlendColorIntoRowFullMix(row, colour, count, weights, mode);
        return;
    }
    ColourLoopFor<false>(mode)(row, colour, count, weights, mix);
}

void ScalePixelRgb(ArgbPixel* pixel, int32_t k)
{
    const int32_t f = Bounded(k);
    pixel->red = static_cast<uint8_t>((pixel->red * f) >> 8);
    pixel->green = static_cast<uint8_t>((pixel->green * f) >> 8);
    pixel->blue = static_cast<uint8_t>((pixel->blue * f) >> 8);
}

void LerpFromDimmedBase(ArgbPixel* out, const ArgbPixel* base, int32_t w, int32_t mix)
{
    // K has to be saved before out is overwritten, and base must be a separate pixel. With K 200,
    // base 100, mix 128 and w 64, D is 50 and the channel becomes 50 + (9600 >> 8) = 87.
    const ArgbPixel k = *out;
    *out = *base;
    const int32_t m = Bounded(mix), bw = Bounded(w);
    out->red = Toward(k.red, (base->red * m) >> 8, bw);
    out->green = Toward(k.green, (base->green * m) >> 8, bw);
    out->blue = Toward(k.blue, (base->blue * m) >> 8, bw);
}
