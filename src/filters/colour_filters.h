#pragma once
// Colour filters through a selection mask that run their own row loops: channel inversion and the
// hue / saturation / lightness shift. Every colour-filter procedure takes the host services, the
// source, destination and mask images, the mask settings by value, the mix (percent of the source
// left in the chosen pixels: 0 the full filter, 100 the source), its own parameters and the
// interlaced byte last. The source, destination and mask image must have one size; a mask image
// without pixels (or null) makes the mask measure the source. When the images differ in size, the
// mask is not ready or the row storage is missing, the destination is left untouched.
#include <cstdint>

#include "image/pixel.h"
#include "select/selectrix_mask.h"

class HostServices;
class TQXWorld;

// The mode of MaskedInvert. Inverting a byte is 255 minus its value.
enum class InvertMode : int32_t {
    Rgb = 0,         // red, green, blue; alpha kept
    Argb = 1,        // all four bytes
    Alpha = 2,       // alpha only
    Red = 3,
    Green = 4,
    Blue = 5,
    RedGreen = 6,
    RedBlue = 7,
    GreenBlue = 8,
    Luminance = 9,   // the YIQ luminance inverted, the colour kept
    Hue = 10,        // hue becomes 360 - hue
    Saturation = 11, // saturation becomes 1 - saturation
    Lightness = 12,  // lightness becomes 255 - lightness
};
inline constexpr int32_t kInvertModeCount = 13;

// One row of MaskedInvert: width pixels by mode.
struct InvertRowOp
{
    int32_t width = 0;
    int32_t mode = 0;  // an InvertMode value

    // Writes width output pixels; a mode outside 0..12 writes nothing. out may be source.
    void Apply(const ArgbPixel* sourceRow, ArgbPixel* outRow) const;
};

// Inverts the chosen pixels by mode (an InvertMode). The mask is built over the mask image.
// A mode outside 0..12 leaves the destination untouched.
void MaskedInvert(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskImage,
                  SelectrixSettings settings, float mix, int32_t mode, uint8_t interlaced);

// The row object of MaskedHslShift: offsets in the HslColor scales (degrees, 0..1, 0..255).
class HslShift
{
  public:
    // Allocates count pixels of opaque black; without them shows the out-of-memory alert, ok 0.
    HslShift(float hueOffset, float saturationOffset, float lightnessOffset, int32_t count);
    ~HslShift();
    HslShift(const HslShift&) = delete;
    HslShift& operator=(const HslShift&) = delete;

    // count pixels shifted from sourceRow into outRow (may be the same row).
    void ApplyRow(const ArgbPixel* sourceRow, ArgbPixel* outRow) const;
    // One pixel: hue += hueOffset (not wrapped), a coloured pixel's saturation += saturationOffset
    // held to 0..1 (a grey stays grey), lightness += lightnessOffset held to 0..255, alpha kept.
    ArgbPixel ShiftPixel(const ArgbPixel& p) const;

    int32_t count = 0;
    float hueOffset = 0.0f;
    float saturationOffset = 0.0f;
    float lightnessOffset = 0.0f;
    ArgbPixel* buffer = nullptr;  // count pixels, owned
    uint8_t ok = 0;
};

// Shifts hue (degrees), saturation and lightness (percent, -100..100) of the chosen pixels.
// The mask is built over the source and its channel kinds measure the mask image.
void MaskedHslShift(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskImage,
                    SelectrixSettings settings, float mix, float hueShift, float saturationShift,
                    float lightnessShift, uint8_t interlaced);
