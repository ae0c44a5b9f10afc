#pragma once
// Blenders A and C (one constant light colour over a span) as loops the compiler vectorises, run
// on AVX2 where the processor has it. Each span goes in chunks through two passes:
//  1. the whole-colour HSL modes (Hue, Saturation, Color, Lightness) find the mode result of each
//     pixel, from tables made once per frame where the result depends on little of the pixel
//     (Color: its whole lightness; Hue: its largest and smallest channel), as one grey where it does
//     not depend on it (Saturation under an unsaturated light, Lightness 0 or 255), and otherwise in
//     vectorised doubles where they are certain to give the conversion's bytes, else by the
//     conversion itself;
//  2. one branch-free pass per mode dims, mixes, weights and fixes up every pixel word.
// They give the bytes of LightSpanBlender / DirectSpanBlender (light_blenders.h), the plain loops
// that stay for everything these do not cover and that the tests compare them with.
#include <cstdint>

#include "effect/light_kernels.h"
#include "image/pixel.h"

class ConstantLightSpans {
public:
    enum class Isa { Plain, Avx2 };

    // For the given mode (as the renderer holds it; values outside 0..22 are Normal) and kernel
    // settings. pixels: how many pixels the frame may blend, which decides whether the Hue table
    // (32896 conversions) pays off. Allocates through the class library (CMemoryException).
    ConstantLightSpans(int32_t mode, const LightKernelParams& k, int64_t pixels);
    ~ConstantLightSpans();
    ConstantLightSpans(const ConstantLightSpans&) = delete;
    ConstantLightSpans& operator=(const ConstantLightSpans&) = delete;

    // These spans were made for this mode and these settings (blender C reads only the light), and
    // give the plain blender's bytes for them.
    bool CoversDirect(int32_t mode, const LightKernelParams& k) const;
    bool CoversAmbient(int32_t mode, const LightKernelParams& k) const;

    // Blender C (direct) or A (ambient and mix) over [in, inEnd); out and intensities aligned with in.
    void BlendDirect(const ArgbPixel* in, const ArgbPixel* inEnd, ArgbPixel* out, const int32_t* intensities) const
    {
        Blend(true, in, inEnd, out, intensities, BestIsa());
    }
    void BlendAmbient(const ArgbPixel* in, const ArgbPixel* inEnd, ArgbPixel* out, const int32_t* intensities) const
    {
        Blend(false, in, inEnd, out, intensities, BestIsa());
    }
    // The same with the weighting pass of the given instruction set (Avx2 only where the processor
    // has it); for tests.
    void Blend(bool direct, const ArgbPixel* in, const ArgbPixel* inEnd, ArgbPixel* out, const int32_t* intensities,
               Isa isa) const;
    static Isa BestIsa();

    // Blender B (a colour per pixel, whose alpha scales the intensities in place) for this mode
    // and ambient and mix, whatever the light; every mode but the HSL ones (17 to 20).
    bool CoversGel(int32_t mode, const LightKernelParams& k) const;
    void BlendGel(const ArgbPixel* in, const ArgbPixel* inEnd, ArgbPixel* out, int32_t* intensities,
                  const ArgbPixel* colours) const
    {
        BlendGel(in, inEnd, out, intensities, colours, BestIsa());
    }
    void BlendGel(const ArgbPixel* in, const ArgbPixel* inEnd, ArgbPixel* out, int32_t* intensities,
                  const ArgbPixel* colours, Isa isa) const;

    // What pass 2 weights, per mode index 0..22 (internal).
    enum class Kind { Normal, Separable, Add, Lighter, Darker, Given, Transparency, Opacity };
    struct Consts {
        int32_t light[3];   // red, green, blue of the light
        int32_t ambient;    // 0..256 (256 for blender C)
        int32_t mix;        // the mix, 256 meaning none (also for blender C)
        int32_t lightLuma;  // 77 R + 150 G + 29 B of the light
    };

private:
    void ModeResults(const ArgbPixel* in, int32_t count, uint32_t* results, Isa isa) const;

    int32_t mode = 0;  // 0..22
    int32_t rawMode = 0;
    LightKernelParams params;
    bool ambientCovered = false;
    Consts direct{};
    Consts ambient{};
    // Whole-colour HSL terms of the light, taken once.
    int32_t lightHue = 0;         // HueOf(light)
    int32_t lightSaturation = 0;  // SaturationOf(light)
    int32_t lightLightness = 0;   // (max + min) >> 1 of the light
    uint32_t* colorByLightness = nullptr;  // Color: 256 result words, owned
    uint32_t* hueByMaxMin = nullptr;       // Hue: result word at max x 256 + min (min <= max), owned
};

// The colour of count pixels scaled by k (clamped into 0..256), alpha kept: ScaleRowColor (and, at
// k = 0, CopyAlphaToBlackRow) as a vectorised loop; the light's ambient outside the band.
void DimRowColour(const ArgbPixel* from, ArgbPixel* to, int32_t count, int32_t k);
// The same with the loop of one instruction set (Avx2 only where the processor has it).
void DimRowColourWith(ConstantLightSpans::Isa isa, const ArgbPixel* from, ArgbPixel* to, int32_t count, int32_t k);
