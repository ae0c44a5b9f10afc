/*
 * Recolours pixels through a selection mask, either by looking a level up in three 256-entry
 * colour tables or by rebuilding each channel from a chosen source. The public functions check
 * their selectors and images before anything is written, then give RunProcessorFilter a set-up
 * step, a row step and a finishing step as lambdas. Set-up fills the MaskRowProcessor's tables or
 * planes, which the row step depends on. Both gradient maps share RunGradientMap and differ in row
 * mode and table filling, while the shuffle supplies its own ChannelPlanes record.
 */
#include "filters/gradient_map.h"

#include <cmath>

#include "filters/channel_planes.h"
#include "filters/colour_filter_steps.h"
#include "filters/mask_row_processor.h"
#include "filters/table_filters.h"
#include "host/host_services.h"
#include "host/messages.h"
#include "image/tqx_world.h"
#include "memory_exception.h"

using namespace colour_filter_steps;

namespace {

// The ramp position of level i: trunc(i x frequency) as an unsigned 16-bit value. The product of a
// byte and a float is exact in double; a product no integer holds counts as 0.
uint16_t RampPosition(int32_t i, float frequency)
{
    const double product = i * static_cast<double>(frequency);
    // Written so that NaN fails it too. The limit lies just inside the signed 64-bit range, which
    // keeps the cast below defined.
    if (!(product > -9.0e18 && product < 9.0e18)) return 0;
    // Going through signed 64 bits makes a negative product wrap and not saturate: -1 becomes
    // 65535.
    return static_cast<uint16_t>(static_cast<uint64_t>(static_cast<int64_t>(product)) & 0xffffu);
}

// The shift divides by 256 while a folded t ends at 255, so a rising ramp stops short: 0 to 255 at
// t = 255 gives 65025 >> 8 = 254. A falling one rounds down and does arrive: 255 + (-65025 >> 8) =
// 0. An unfolded t can go past b, and the cast then keeps the low byte.
inline uint8_t RampChannel(int32_t a, int32_t b, int32_t t) { return static_cast<uint8_t>(a + (((b - a) * t) >> 8)); }

inline bool KnownColouriseSource(int32_t v) { return v >= 0 && v <= 7; }

void FinishGradientChannels(TQXWorld* source, TQXWorld* destination, TQXWorld* maskSource, int32_t channels,
                            SelectrixMask& mask)
{
    // Alpha gives the full map, like All: the maps never set alphaOnly.
    if (channels == static_cast<int32_t>(FilterChannels::All) ||
        channels == static_cast<int32_t>(FilterChannels::Alpha))
        return;
    // Reached for partial channel choices, after the full map has been written to the destination.
    RestoreWorldChannels(source, destination, maskSource, channels, mask);
}

// The two gradient maps differ only in their row mode and how they fill the three tables.
template <class FillTables>
void RunGradientMap(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskImage,
                    const SelectrixSettings& settings, float mix, RowMode mode, int32_t colouriseSource,
                    int32_t channels, uint8_t interlaced, FillTables fillTables)
{
    // A level source outside the table maps nothing: the destination is left as it is.
    if (!KnownColouriseSource(colouriseSource)) return;
    // The same measured image serves the usability check, the processor and the channel restore,
    // so all three work from one choice of mask image.
    TQXWorld* measured = MeasuredImage(maskImage, source);
    if (!ImagesUsable(source, destination, measured)) return;
    RunProcessorFilter(
        host, source, destination, measured, settings, mix, static_cast<int16_t>(mode), 0, colouriseSource,
        interlaced,
        [&](MaskRowProcessor& p) {
            // Set before the rows run, and to 0 for every other channel choice, so the flag never
            // depends on what the processor held before.
            p.chooseAll = static_cast<uint8_t>(channels == static_cast<int32_t>(FilterChannels::Difference));
            fillTables(p);
            return true;
        },
        [&](MaskRowProcessor& p) { p.RunHardColouriseRows(host); },
        [&](MaskRowProcessor&, SelectrixMask& mask) {
            FinishGradientChannels(source, destination, measured, channels, mask);
        });
}

}  // namespace

// Fills all 256 entries of the three tables; the alpha of a and b is not read. A frequency of
// exactly 1 uses i itself and ignores wrap, since i is already within 0..255.
void BuildTwoColorRamp(MaskRowProcessor& processor, ArgbPixel a, ArgbPixel b, float frequency, int32_t wrap)
{
    for (int32_t i = 0; i < 256; ++i) {
        int32_t t = i;
        if (frequency != 1.0f) {
            t = RampPosition(i, frequency);
            if (wrap == static_cast<int32_t>(RampWrap::Mirror)) {
                // Mirror has a period of 512: position 300 folds to 211, 256 to 255 and 511 to 0.
                // The earlier cut to 16 bits does not disturb this, because 65536 is a multiple of
                // 512.
                t &= 511;
                if (t >= 256) t = 511 - t;  // 511, not 512: the fold repeats no level
            } else if (wrap == static_cast<int32_t>(RampWrap::Repeat)) {
                // Repeat starts over at 256, so position 300 becomes 44. With any other wrap value
                // 300 stays 300 and the channel itself overflows its byte.
                t &= 255;
            }
        }
        processor.lutRed[i] = RampChannel(a.red, b.red, t);
        processor.lutGreen[i] = RampChannel(a.green, b.green, t);
        processor.lutBlue[i] = RampChannel(a.blue, b.blue, t);
    }
}

// Each step writes one entry from either end, so 128 steps fill the table. Entries 127 and 128
// both hold 254, the highest value, and entry 255 returns to 0.
void FillTentTable(uint8_t lut[256])
{
    for (int32_t i = 0; i < 128; ++i) {
        lut[i] = static_cast<uint8_t>(2 * i);
        lut[255 - i] = static_cast<uint8_t>(2 * i);
    }
}

// Takes the pixel count and the lookup table from the record, so planes.count must be set and, for
// sources 11 to 14, planes.lut filled before the call. plane needs room for planes.count bytes.
void ChannelExtractor(ChannelPlanes& planes, uint8_t* plane, const ArgbPixel* sourceRow, int32_t channelSource)
{
    ExtractChannelPlane(sourceRow, plane, planes.count, channelSource, planes.lut);
}

void MaskedTwoColorRamp(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskImage,
                        SelectrixSettings settings, float mix, ArgbPixel a, ArgbPixel b, float frequency,
                        int32_t wrap, int32_t colouriseSource, int32_t channels, uint8_t interlaced)
{
    // The lambda holds the colours, frequency and wrap by reference; they are this function's
    // parameters and live until RunGradientMap returns.
    RunGradientMap(host, source, destination, maskImage, settings, mix, RowMode::TwoColourGradient,
                   colouriseSource, channels, interlaced,
                   [&](MaskRowProcessor& p) { BuildTwoColorRamp(p, a, b, frequency, wrap); });
}

void MaskedThreeColorGradient(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskImage,
                              SelectrixSettings settings, float mix, ArgbPixel low, ArgbPixel middle,
                              ArgbPixel high, float midpoint, float frequency, int32_t wrap,
                              int32_t colouriseSource, int32_t channels, uint8_t interlaced)
{
    RunGradientMap(host, source, destination, maskImage, settings, mix, RowMode::ThreeColourGradient,
                   colouriseSource, channels, interlaced, [&](MaskRowProcessor& p) {
                       // The colours are passed by address, which is good for the duration of this
                       // call only.
                       p.FillThreeColorGradient(&low, &middle, &high, midpoint, frequency, wrap);
                   });
}

// Gathers each output channel in a plane of its own, so one source channel can feed several
// outputs. The source image also serves as the image the mask measures.
void MaskedChannelShuffle(HostServices* host, TQXWorld* source, TQXWorld* destination, SelectrixSettings settings,
                          float mix, int32_t redSource, int32_t greenSource, int32_t blueSource,
                          int32_t alphaSource, uint8_t interlaced)
{
    const int32_t sources[4] = {redSource, greenSource, blueSource, alphaSource};
    // A source outside the table would leave its plane as it was: refuse it up front.
    for (int32_t s : sources)
        if (s < 0 || s > 14) return;
    if (!ImagesUsable(source, destination, source)) return;
    ChannelPlanes planes;  // its planes outlive the processor that reads them
    RunProcessorFilter(
        host, source, destination, source, settings, mix, static_cast<int16_t>(RowMode::ChannelShuffle), 0,
        std::nullopt, interlaced,
        [&](MaskRowProcessor& p) {
            planes.source = source;
            planes.output = destination;
            planes.maskSource = source;
            // Each plane holds one row of the destination's width, and the record carries that
            // count for ChannelExtractor.
            planes.count = destination->width;
            for (int32_t k = 0; k < 4; ++k) planes.sources[k] = sources[k];
            const std::size_t n = static_cast<std::size_t>(planes.count);
            try {
                // The four allocations share one handler: if the third throws, the first two
                // already belong to the record and the catch block needs no cleanup of its own.
                planes.redPlane = FxNewArray<uint8_t>(n);
                planes.greenPlane = FxNewArray<uint8_t>(n);
                planes.bluePlane = FxNewArray<uint8_t>(n);
                planes.alphaPlane = FxNewArray<uint8_t>(n);
            } catch (const CMemoryException&) {
                // What was obtained goes with the record.
                AlertOutOfMemory();
                planes.ready = 0;
                // Reports the failed set-up to RunProcessorFilter; p.planes has not been set at
                // this point.
                return false;
            }
            planes.ready = 1;
            // Has to be ready before the rows run, as sources 11 to 14 are looked up in it.
            FillTentTable(planes.lut);
            // The processor gets a pointer to a local record, so it must not be used after this
            // function returns.
            p.planes = &planes;
            return true;
        },
        [&](MaskRowProcessor& p) { p.RunHardMaskedRows(host); },
        [](MaskRowProcessor&, SelectrixMask&) {});
}
