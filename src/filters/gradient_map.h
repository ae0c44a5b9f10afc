#pragma once
// Gradient maps and the channel shuffle through a selection mask, built on MaskRowProcessor.
// Contract as in colour_filters.h. colouriseSource picks the level looked up: 0 luma, 1 red,
// 2 green, 3 blue, 4..7 their inverses (255 - value); above 7 nothing is written.
#include <cstdint>

#include "image/pixel.h"
#include "select/selectrix_mask.h"

class HostServices;
class TQXWorld;
class MaskRowProcessor;
class ChannelPlanes;

// How a ramp position past the end folds back when the frequency is not exactly 1.
enum class RampWrap : int32_t {
    Mirror = 0,
    Repeat = 1,  // any other value: no wrap
};

// lutRed, lutGreen, lutBlue as the ramp from a to b: entry i at position t (i, or trunc(i x
// frequency) as 16 bits folded by wrap), each channel a + (((b - a) x t) >> 8), low byte.
void BuildTwoColorRamp(MaskRowProcessor& processor, ArgbPixel a, ArgbPixel b, float frequency, int32_t wrap);

// The channel shuffle's tent table: 0, 2, .., 254 for entries 0..127, mirrored for 128..255.
void FillTentTable(uint8_t lut[256]);

// planes.count bytes of plane from sourceRow by a ChannelSource value (the record's lut for
// 11..14); a value outside 0..14 writes nothing.
void ChannelExtractor(ChannelPlanes& planes, uint8_t* plane, const ArgbPixel* sourceRow, int32_t channelSource);

// Maps each chosen pixel's level onto the ramp from colour a to colour b. channels: a FilterChannels
// (Alpha gives the full map, like All).
void MaskedTwoColorRamp(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskImage,
                        SelectrixSettings settings, float mix, ArgbPixel a, ArgbPixel b, float frequency,
                        int32_t wrap, int32_t colouriseSource, int32_t channels, uint8_t interlaced);

// The same through three colours with the middle one at midpoint (0..256 scale).
void MaskedThreeColorGradient(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskImage,
                              SelectrixSettings settings, float mix, ArgbPixel low, ArgbPixel middle,
                              ArgbPixel high, float midpoint, float frequency, int32_t wrap,
                              int32_t colouriseSource, int32_t channels, uint8_t interlaced);

// Rebuilds red, green, blue and alpha of each chosen pixel each from a ChannelSource value; the mask
// measures the source. Sources outside 0..14 leave the destination untouched.
void MaskedChannelShuffle(HostServices* host, TQXWorld* source, TQXWorld* destination, SelectrixSettings settings,
                          float mix, int32_t redSource, int32_t greenSource, int32_t blueSource,
                          int32_t alphaSource, uint8_t interlaced);
