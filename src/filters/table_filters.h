#pragma once
// Table-driven colour filters through a selection mask, built on MaskRowProcessor: gain or offset
// curves per channel, levels with gamma, brightness with contrast; and the channel choice that
// these filters and the gradient maps share. The common contract is the one of colour_filters.h:
// same-size images, mask over the source measuring the mask image, destination untouched when the
// mask or the processor is not ready.
#include <cstdint>

#include "image/pixel.h"
#include "select/selectrix_mask.h"

class HostServices;
class TQXWorld;
class MaskRowProcessor;
class ChannelPlanes;

// The curve form of MaskedChannelGain.
enum class GainCurve : int32_t {
    ScaleFromBlack = 0,  // black stays, levels scale toward white
    ScaleFromWhite = 1,  // white stays, the distance from white scales
    AddOffset = 2,       // each colour channel plus trunc(amount), clamped
};

// Which channels a filter changes.
enum class FilterChannels : int32_t {
    All = 0,
    Red = 1,
    Green = 2,
    Blue = 3,
    RedGreen = 4,
    RedBlue = 5,
    GreenBlue = 6,
    Difference = 7,  // |source - filtered| in the chosen pixels
    Alpha = 8,       // alpha through the table, colours the source's
};

// 1 for exactly 0, else 2^(amount / 85) (1/85 as a single-precision constant): 85 doubles a level.
long double GainFromAmount(long double amount);

// lutRed, lutGreen, lutBlue from the three amounts by form (a GainCurve); forms other than
// ScaleFromBlack and ScaleFromWhite leave the tables as they are.
void BuildGainTables(MaskRowProcessor& processor, float red, float green, float blue, int32_t form);

// The levels table: inputs at or below trunc(inputBlack) give outputBlack, at or above
// trunc(inputWhite) outputWhite, between them the gamma curve; every entry held to 0..255.
void BuildLevelsTable(uint8_t table[256], float inputBlack, float inputWhite, float gamma, float outputBlack,
                      float outputWhite);

// The brightness-and-contrast table (brightness and contrast -100..100); contrast 100 is the hard
// threshold at 128.
void BuildContrastTable(uint8_t table[256], float brightness, float contrast);

// Rewrites the output rows of planes (count pixels, every row, no progress query) by its
// filterChannels: copies back the colours the choice does not change, or for Difference makes
// |source - output| in red, green and blue and lets mask put the source back where it chooses
// nothing. Images as in the record; rows and pixels held to those all of them have.
void RestoreFilterChannels(ChannelPlanes& planes, SelectrixMask* mask);
// RestoreFilterChannels over whole images: destination's width, the channel choice channels.
void RestoreWorldChannels(TQXWorld* source, TQXWorld* destination, TQXWorld* maskSource, int32_t channels,
                          SelectrixMask& mask);

// Per-channel gain (amounts -255..255 for the scale forms, offsets for AddOffset) by form (a
// GainCurve); a form outside 0..2 leaves the destination untouched.
void MaskedChannelGain(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskImage,
                       SelectrixSettings settings, float mix, float red, float green, float blue, int32_t form,
                       uint8_t interlaced);

// Levels on the channels that channels (a FilterChannels) names.
void MaskedLevels(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskImage,
                  SelectrixSettings settings, float mix, float inputBlack, float inputWhite, float gamma,
                  float outputBlack, float outputWhite, int32_t channels, uint8_t interlaced);

// Brightness and contrast on the channels that channels (a FilterChannels) names.
void MaskedContrast(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskImage,
                    SelectrixSettings settings, float mix, float brightness, float contrast, int32_t channels,
                    uint8_t interlaced);
