/*
 * Splits a row of ARGB pixels into four byte planes, fills each plane from a selectable value of
 * the pixel, and interleaves the planes into a new row, so that channels can be swapped, inverted,
 * looked up in a table or set to a constant. SelectChannelSources handles one row and needs the
 * planes the sizing constructor allocates. RestoreChannels works on whole images without the
 * planes: it reads source and output, which the caller sets beforehand, and undoes the processing
 * in the channels that were not wanted.
 */
#include "filters/channel_planes.h"

#include <algorithm>

#include "image/tqx_world.h"
#include "memory_exception.h"

namespace {

// The caller picks the value function once per row, so the loop has no switch per pixel. The
// result is cut to a byte, so value has to return 0..255.
template <class F>
void FillPlane(const ArgbPixel* row, uint8_t* plane, int32_t count, F value)
{
    for (int32_t i = 0; i < count; ++i) plane[i] = static_cast<uint8_t>(value(row[i]));
}

// The weights add up to 256, which keeps the result in 0..255: white gives 65280 >> 8 = 255. The
// table sources index 256 entries with it and rely on that range.
int32_t LumaOf(const ArgbPixel& p) { return (77 * p.red + 150 * p.green + 29 * p.blue) >> 8; }

// Byte masks of the channels copied back from the source, by ChannelSet (bytes alpha, red, green, blue).
constexpr uint8_t kRestoreMask[9][4] = {
    {0, 0, 0, 0},           // 0 all processed
    {0xff, 0, 0, 0},        // 1 alpha back
    {0, 0xff, 0xff, 0xff},  // 2 red, green, blue back
    {0xff, 0, 0xff, 0xff},  // 3 green, blue, alpha back
    {0xff, 0xff, 0, 0xff},  // 4 red, blue, alpha back
    {0xff, 0xff, 0xff, 0},  // 5 red, green, alpha back
    {0xff, 0, 0, 0xff},     // 6 blue, alpha back
    {0xff, 0, 0xff, 0},     // 7 green, alpha back
    {0xff, 0xff, 0, 0},     // 8 red, alpha back
};

}  // namespace

void ExtractChannelPlane(const ArgbPixel* row, uint8_t* plane, int32_t count, int32_t channelSource,
                         const uint8_t lut[256])
{
    switch (channelSource) {
        case 0:
            FillPlane(row, plane, count, [](const ArgbPixel& p) { return LumaOf(p); });
            break;
        case 1:
            FillPlane(row, plane, count, [](const ArgbPixel& p) { return p.red; });
            break;
        case 2:
            FillPlane(row, plane, count, [](const ArgbPixel& p) { return p.green; });
            break;
        case 3:
            FillPlane(row, plane, count, [](const ArgbPixel& p) { return p.blue; });
            break;
        case 4:
            FillPlane(row, plane, count, [](const ArgbPixel& p) { return p.alpha; });
            break;
        case 5:
            // A negative count would put the end pointer before the start; the loop in FillPlane
            // handles that case by its own test.
            std::fill(plane, plane + std::max(count, 0), uint8_t{255});
            break;
        case 6:
            std::fill(plane, plane + std::max(count, 0), uint8_t{0});
            break;
        case 7:
            FillPlane(row, plane, count, [](const ArgbPixel& p) { return 255 - LumaOf(p); });
            break;
        case 8:
            FillPlane(row, plane, count, [](const ArgbPixel& p) { return 255 - p.red; });
            break;
        case 9:
            FillPlane(row, plane, count, [](const ArgbPixel& p) { return 255 - p.green; });
            break;
        case 10:
            FillPlane(row, plane, count, [](const ArgbPixel& p) { return 255 - p.blue; });
            break;
        case 11:
            FillPlane(row, plane, count, [lut](const ArgbPixel& p) { return lut[LumaOf(p)]; });
            break;
        case 12:
            FillPlane(row, plane, count, [lut](const ArgbPixel& p) { return lut[p.red]; });
            break;
        case 13:
            FillPlane(row, plane, count, [lut](const ArgbPixel& p) { return lut[p.green]; });
            break;
        case 14:
            FillPlane(row, plane, count, [lut](const ArgbPixel& p) { return lut[p.blue]; });
            break;
        default:
            break;  // the plane keeps what it held
    }
}

ChannelPlanes::ChannelPlanes(int32_t planeCount) : count(planeCount)
{
    // Only the allocation size is held to 0; count keeps a negative planeCount as given, and the
    // row loops then run zero times.
    const std::size_t n = static_cast<std::size_t>(std::max(planeCount, 0));
    // Zero-filled: a source outside the table then leaves zeros, never stale heap bytes.
    redPlane = FxNewArray<uint8_t>(n);
    greenPlane = FxNewArray<uint8_t>(n);
    bluePlane = FxNewArray<uint8_t>(n);
    alphaPlane = FxNewArray<uint8_t>(n);
    ready = 1;
}

ChannelPlanes::~ChannelPlanes()
{
    FxDeleteArray(redPlane);
    FxDeleteArray(greenPlane);
    FxDeleteArray(bluePlane);
    FxDeleteArray(alphaPlane);
}

void ChannelPlanes::SelectChannelSources(const ArgbPixel* sourceRow, ArgbPixel* outRow)
{
    if (!ready || redPlane == nullptr || greenPlane == nullptr || bluePlane == nullptr ||
        alphaPlane == nullptr)
        return;
    uint8_t* planesInOrder[4] = {redPlane, greenPlane, bluePlane, alphaPlane};
    // The four planes are complete before outRow is written, so outRow may be sourceRow. Sources
    // {3, 2, 1, 4} swap red and blue: a pixel with red 10, green 20, blue 30 comes out as 30, 20,
    // 10.
    for (int k = 0; k < 4; ++k) ExtractChannelPlane(sourceRow, planesInOrder[k], count, sources[k], lut);
    for (int32_t i = 0; i < count; ++i)
        outRow[i] = ArgbPixel(alphaPlane[i], redPlane[i], greenPlane[i], bluePlane[i]);
}

void ChannelPlanes::RestoreChannels(int32_t channels)
{
    if (source == nullptr || output == nullptr || source->pixels == nullptr || output->pixels == nullptr)
        return;
    if (channels < 1 || channels > 8) return;  // every row would be walked and nothing copied
    const uint8_t* back = kRestoreMask[channels];
    // The width is cut to count as well as to both images, so a default-built object, whose count
    // is 0, copies nothing.
    const int n = std::min<int>({count, source->width, output->width});
    const int h = std::min<int>(output->height, source->height);
    for (int y = 0; y < h; ++y) {
        const uint8_t* s = reinterpret_cast<const uint8_t*>(RowAt(*source, y));
        uint8_t* o = reinterpret_cast<uint8_t*>(RowAt(*output, y));
        for (int i = 0; i < 4 * n; ++i) {
            const uint8_t m = back[i & 3];
            // m is 0 or 0xff, so a byte comes whole from one image. For channels 6 the mask is
            // {0xff, 0, 0, 0xff}: bytes 0 and 3 (alpha, blue) return to the source, bytes 1 and 2
            // keep the processed red and green.
            o[i] = static_cast<uint8_t>((o[i] & ~m) | (s[i] & m));
        }
    }
}
