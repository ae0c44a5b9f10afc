#pragma once
// Internal: the steps every colour-filter procedure shares (image checks, mix weight, the soft mix).
#include <cmath>
#include <cstdint>
#include <optional>

#include "filters/mask_row_processor.h"
#include "host/host_services.h"
#include "image/pixel.h"
#include "image/pixel_math.h"
#include "image/tqx_world.h"
#include "select/selectrix_mask.h"

namespace colour_filter_steps {

inline bool HasPixels(const TQXWorld* w) { return w != nullptr && w->pixels != nullptr; }

// The image whose rows the mask's channel kinds measure: the mask image, or the source when the
// caller gave none.
inline TQXWorld* MeasuredImage(TQXWorld* maskImage, TQXWorld* source)
{
    return HasPixels(maskImage) ? maskImage : source;
}

// The loops index the source, destination and mask image with one width and one row count, so the
// filters run only on images of one size (an empty image has nothing to filter).
inline bool ImagesUsable(const TQXWorld* source, const TQXWorld* destination, const TQXWorld* measured)
{
    if (!HasPixels(source) || !HasPixels(destination) || !HasPixels(measured)) return false;
    if (source->width <= 0 || source->height <= 0) return false;
    return destination->width == source->width && destination->height == source->height &&
           measured->width == source->width && measured->height == source->height;
}

// trunc(mix x 2.56) toward zero; a mix no weight can hold is held to +-1e6 first (NaN counts as 0).
inline int32_t MixWeightOf(float mix)
{
    const double m = std::isfinite(mix) ? (mix < -1.0e6f ? -1.0e6 : (mix > 1.0e6f ? 1.0e6 : mix)) : 0.0;
    return static_cast<int32_t>(m * 2.56);
}

// out[x] = processed where the weight is 256 or more, source where it is 0 or less, else each byte
// s + (((p - s) x w) >> 8) with the arithmetic shift. out may be processed.
inline void MixRowBySoftWeights(const ArgbPixel* source, const ArgbPixel* processed, ArgbPixel* out,
                                const int32_t* weight256, int32_t count)
{
    for (int32_t x = 0; x < count; ++x) {
        const int32_t w = weight256[x];
        const ArgbPixel s = source[x];
        const ArgbPixel p = processed[x];
        if (w >= 256) {
            out[x] = p;
        } else if (w <= 0) {
            out[x] = s;
        } else {
            out[x] = ArgbPixel(static_cast<uint8_t>(Weighted(s.alpha, p.alpha, w)),
                               static_cast<uint8_t>(Weighted(s.red, p.red, w)),
                               static_cast<uint8_t>(Weighted(s.green, p.green, w)),
                               static_cast<uint8_t>(Weighted(s.blue, p.blue, w)));
        }
    }
}

// out[x] = processed where the hard byte is set, else source.
inline void SelectRowByHardBytes(const ArgbPixel* source, const ArgbPixel* processed, ArgbPixel* out,
                                 const uint8_t* hard, int32_t count)
{
    for (int32_t x = 0; x < count; ++x) out[x] = hard[x] == 0 ? source[x] : processed[x];
}

// The mask's soft row for image row y (measuredRow: that row of the image the mask measures), every
// weight then scaled by 256 - mixWeight when the mix is not 0.
inline void FillSoftRow(SelectrixMask& mask, const ArgbPixel* measuredRow, int32_t y, int32_t mixWeight)
{
    if (mask.allChosen)
        mask.ResetWeights();
    else if (mask.channelRows)
        mask.ComputeSoftRow(measuredRow);
    else
        mask.ComputeShapeRow(y);
    if (mixWeight != 0) mask.ScaleWeights(256 - mixWeight);
}

// A float truncated toward zero, held to +-2^30 first so that no conversion overflows (NaN gives 0).
inline int32_t TruncHeld(long double v)
{
    if (!(v == v)) return 0;
    if (v > 1073741824.0L) return 1073741824;
    if (v < -1073741824.0L) return -1073741824;
    return static_cast<int32_t>(v);
}

// A table value: 0 or less (or NaN) gives 0, 255 or more gives 255, else truncated.
inline uint8_t TableByte(long double v)
{
    if (!(v > 0.0L)) return 0;
    if (v >= 255.0L) return 255;
    return static_cast<uint8_t>(v);
}

// The steps of a filter built on MaskRowProcessor: the mask over the source, the processor (the
// gradient form when colouriseSource is given), prepare(processor) for the tables and fields (false
// ends the call), the soft loop when the mask has soft weights or the mix is above 0, else
// hardRows(processor), then finish(processor, mask). Nothing is written when the mask or the
// processor is not ready. The processor and the mask are released on every way out.
template <class Prepare, class HardRows, class Finish>
void RunProcessorFilter(HostServices* host, TQXWorld* source, TQXWorld* destination, TQXWorld* maskSource,
                        const SelectrixSettings& settings, float mix, int16_t mode, uint8_t alphaOnly,
                        std::optional<int32_t> colouriseSource, uint8_t interlaced, Prepare prepare,
                        HardRows hardRows, Finish finish)
{
    SelectrixMask mask(interlaced, settings, source);
    if (!mask.ok) return;
    std::optional<MaskRowProcessor> holder;
    if (colouriseSource)
        holder.emplace(source, destination, maskSource, mix, mode, &mask, alphaOnly, *colouriseSource);
    else
        holder.emplace(source, destination, maskSource, mix, mode, &mask, alphaOnly);
    MaskRowProcessor& processor = *holder;
    if (!processor.ready) return;
    if (!prepare(processor)) return;
    if (mask.softWeights || mix > 0.0f)
        processor.RunMaskedRows(host);
    else
        hardRows(processor);
    finish(processor, mask);
}

}  // namespace colour_filter_steps
