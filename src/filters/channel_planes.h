#pragma once
// Whole channels of a row: four byte planes that a row of ARGB pixels splits into and is put
// together from, with the images of one masked-filter call. Built on the caller's stack.
#include <cstdint>

#include "image/pixel.h"

class TQXWorld;

// The value a plane takes from each source pixel; luma is (77 R + 150 G + 29 B) >> 8.
enum class ChannelSource : int32_t {
    Luma = 0,
    Red = 1,
    Green = 2,
    Blue = 3,
    Alpha = 4,
    Full = 5,  // 255
    Zero = 6,  // 0
    InverseLuma = 7,
    InverseRed = 8,
    InverseGreen = 9,
    InverseBlue = 10,
    LutLuma = 11,
    LutRed = 12,
    LutGreen = 13,
    LutBlue = 14,
};

// The channels that keep the processed values; the others are copied back from the source.
enum class ChannelSet : int32_t {
    All = 0,
    Rgb = 1,
    AlphaOnly = 2,
    RedOnly = 3,
    GreenOnly = 4,
    BlueOnly = 5,
    RedGreen = 6,
    RedBlue = 7,
    GreenBlue = 8,
};

class ChannelPlanes
{
  public:
    ChannelPlanes() = default;
    // Allocates the four plane rows of count bytes each (zero-filled); ready tells whether it could.
    explicit ChannelPlanes(int32_t planeCount);
    ~ChannelPlanes();
    ChannelPlanes(const ChannelPlanes&) = delete;
    ChannelPlanes& operator=(const ChannelPlanes&) = delete;

    // The channel shuffle's processed row: each plane from its source, then interleaved into outRow.
    // Needs the four plane rows (ready). A source outside 0..14 leaves its plane as it was.
    void SelectChannelSources(const ArgbPixel* sourceRow, ArgbPixel* outRow);
    // Copies the channels that `channels` (a ChannelSet) does not keep back from source into output,
    // count pixels of every row (clipped to both images). Values outside 1..8 copy nothing.
    void RestoreChannels(int32_t channels);

    uint8_t ready = 0;
    uint8_t* redPlane = nullptr;  // count bytes each, owned
    uint8_t* greenPlane = nullptr;
    uint8_t* bluePlane = nullptr;
    uint8_t* alphaPlane = nullptr;
    TQXWorld* source = nullptr;      // not owned
    TQXWorld* output = nullptr;      // not owned
    TQXWorld* maskSource = nullptr;  // not owned
    int32_t filterChannels = 0;
    int32_t sources[4] = {1, 2, 3, 4};  // ChannelSource of the red, green, blue and alpha planes
    int32_t count = 0;
    uint8_t lut[256] = {};
};

// One plane from count source pixels by a ChannelSource value; a value outside 0..14 writes nothing.
void ExtractChannelPlane(const ArgbPixel* sourceRow, uint8_t* plane, int32_t count, int32_t channelSource,
                         const uint8_t lut[256]);
