/*
 * Blends a layer image with a base image row by row and leaves the result in the layer. Apply
 * handles the general modes, going through a temporary image when only part of the mode's result
 * is wanted. ApplyThroughMasks extrapolates a row and then steps it back toward the base, taking
 * weights from the masks the constructor selected and prepared. The weight vectors are refilled
 * for each row and shared by both of those steps, so loading must come before either reads them.
 */
#include "composite/compositor.h"

#include <algorithm>

#include "composite/row_blenders.h"
#include "host/messages.h"
#include "image/tqx_world.h"
#include "select/selectrix_mask.h"

namespace {

// L beyond B by more than c moves c toward it; within c it becomes B.
inline uint8_t StepToward(int32_t l, int32_t b, int64_t c)
{
    // With b 150 and c 20, 200 becomes 180 and 160 becomes 150. A c of 255 or more turns any byte
    // into b.
    if (l > b + c) return static_cast<uint8_t>(l - c);
    if (l < b - c) return static_cast<uint8_t>(l + c);
    return static_cast<uint8_t>(b);
}

// Alpha is stepped along with the colours.
inline void StepPixel(ArgbPixel& l, const ArgbPixel& b, int64_t c)
{
    l.red = StepToward(l.red, b.red, c);
    l.green = StepToward(l.green, b.green, c);
    l.blue = StepToward(l.blue, b.blue, c);
    l.alpha = StepToward(l.alpha, b.alpha, c);
}

inline void StepRow(ArgbPixel* layer, const ArgbPixel* base, int32_t n, int64_t c)
{
    for (int32_t x = 0; x < n; ++x) StepPixel(layer[x], base[x], c);
}

// ((256 + d) B - d L) >> 8, 255 from a sum of 65280, 0 up to a sum of 0.
inline uint8_t ExtrapolateByte(int32_t l, int32_t b, int64_t d)
{
    // This is B + d/256 x (B - L): d 0 gives B, and B 120, L 100, d 256 gives 35840 >> 8 = 140, as
    // far past the base as the layer was short of it.
    const int64_t sum = (256 + d) * b - d * l;
    return static_cast<uint8_t>(sum >= 65280 ? 255 : (sum <= 0 ? 0 : sum >> 8));
}

inline uint8_t Toward(int32_t l, int32_t b, int32_t w)
{
    // w is the share of l: 256 keeps l, 0 gives b.
    return static_cast<uint8_t>(b + (((l - b) * w) >> 8));
}

}  // namespace

Compositor::Compositor(TQXWorld* baseIn, TQXWorld* layerIn, int32_t mixIn, int32_t amountIn, int32_t optionIn,
                       SelectrixMask** masksIn, int32_t maskCountIn)
    : base(baseIn),
      layer(layerIn),
      mode(25),
      mix(mixIn),
      amount(amountIn),
      masks(masksIn),
      maskCount(maskCountIn),
      option(optionIn),
      masksWeightExtrapolation(optionIn == 0 || optionIn == 2),
      masksWeightStep(optionIn == 1 || optionIn == 2),
      width(baseIn != nullptr ? baseIn->width : 0)
{
    // Null masks and masks that choose every pixel are passed over. If none remain, enabledCount
    // stays 0 and ApplyThroughMasks uses its unweighted paths.
    for (int32_t i = 0; masks != nullptr && i < maskCount; ++i) {
        SelectrixMask* m = masks[i];
        if (m == nullptr || m->allChosen) continue;
        ++enabledCount;
        lastEnabled = i;
        if (firstMask < 0)
            firstMask = i;
        else if (secondMask < 0)
            secondMask = i;
        // Enabled masks after the second are counted and prepared too, but only the first two
        // supply weights.
        m->Prepare(0);
    }
}

Compositor::Compositor(TQXWorld* baseIn, TQXWorld* layerIn, int32_t modeIn, int32_t mixIn, int32_t amountIn)
    : base(baseIn),
      layer(layerIn),
      mode(modeIn),
      mix(mixIn),
      amount(amountIn),
      width(baseIn != nullptr ? baseIn->width : 0)
{
}

int32_t Compositor::Height() const
{
    // A height of 0 turns the row loops into no-ops when an image or its pixels are absent.
    if (base == nullptr || layer == nullptr || base->pixels == nullptr || layer->pixels == nullptr) return 0;
    return std::min<int32_t>(base->height, layer->height);
}

int32_t Compositor::RowWidth() const
{
    if (base == nullptr || layer == nullptr) return 0;
    // The lower bound of 0 matters to LoadMaskWeights, which converts this to an unsigned size.
    return std::max(0, std::min<int32_t>({width, base->width, layer->width}));
}

int Compositor::Apply()
{
    if (base == nullptr || layer == nullptr) return 1;
    if (amount == 0) {
        base->CopyTo(*layer);
        return 1;
    }
    // Mix 0 asks for none of the mode's result, which is the same as Normal. The change is kept in
    // the member.
    if (mix == 0) mode = 0;
    // Normal at full amount is the layer as it already stands.
    if (mode == 0 && amount == 256) return 1;
    const int32_t h = Height(), n = RowWidth();
    // Mode 25 is left out because its mix sets the step threshold below instead of a share of the
    // result.
    if (mode != 0 && mode != 25 && mix < 256) {
        Rect bounds;
        base->GetBounds(bounds);
        TQXWorld temporary(bounds);
        // Checked before any row is written, so a failure leaves the layer as it was.
        if (temporary.pixels == nullptr) {
            AlertOutOfMemory();
            return 0;
        }
        const int32_t keep = 256 - mix;
        for (int32_t y = 0; y < h; ++y) {
            const ArgbPixel* b = RowAt(*base, y);
            ArgbPixel* l = RowAt(*layer, y);
            ArgbPixel* t = RowAt(temporary, y);
            // The blend runs on a copy because the plain layer pixel is still needed for the mix.
            std::copy(l, l + n, t);
            BlendRows(b, t, n, mode);
            for (int32_t x = 0; x < n; ++x) {
                // With mix 64, keep is 192: layer 200 and blended 100 give 100 + (19200 >> 8) =
                // 175. Alpha is not written on this path.
                l[x].red = Toward(l[x].red, t[x].red, keep);
                l[x].green = Toward(l[x].green, t[x].green, keep);
                l[x].blue = Toward(l[x].blue, t[x].blue, keep);
                // Amount acts on the mixed value, so it must follow the mix: 175 over base 75 at
                // amount 128 gives 125.
                if (amount < 256) {
                    l[x].red = Toward(l[x].red, b[x].red, amount);
                    l[x].green = Toward(l[x].green, b[x].green, amount);
                    l[x].blue = Toward(l[x].blue, b[x].blue, amount);
                }
            }
        }
        return 1;
    }
    for (int32_t y = 0; y < h; ++y) {
        const ArgbPixel* b = RowAt(*base, y);
        ArgbPixel* l = RowAt(*layer, y);
        BlendRowsWeighted(b, l, n, amount, mode);
        // Mix 256 makes the threshold 0 and the step changes nothing; lower mixes pull more bytes
        // back to the base.
        if (mode == 25) StepRow(l, b, n, 256 - static_cast<int64_t>(mix));
    }
    return 1;
}

void Compositor::LoadMaskWeights(int32_t y)
{
    const std::size_t need = static_cast<std::size_t>(RowWidth());
    auto load = [&](int32_t index, std::vector<int32_t>& out) {
        // An index of -1 leaves the vector as it was, so callers test secondMask before reading
        // secondWeights.
        if (index < 0) return;
        SelectrixMask* m = masks[index];
        // A mask narrower than the image weighs the rest 0; GetWeightRow reads the prepared plane
        // or computes the row on demand.
        out.assign(std::max<std::size_t>(need, static_cast<std::size_t>(std::max(m->width, 0))), 0);
        m->GetWeightRow(y, out.data(), 0);
    };
    load(firstMask, firstWeights);
    load(secondMask, secondWeights);
}

void Compositor::ExtrapolateMaskedRow(const ArgbPixel* baseRow, ArgbPixel* layerRow, int32_t y)
{
    if (firstMask < 0) return;
    LoadMaskWeights(y);
    const int32_t n = RowWidth();
    for (int32_t x = 0; x < n; ++x) {
        const int64_t w1 = firstWeights[x];
        // Full weight and amount 256 give d 768, that is 4B - 3L. Two masks multiply, so both at
        // weight 128 give 192, and a 0 in either leaves the base pixel. The 64-bit product leaves
        // room for the four factors.
        const int64_t d = secondMask < 0 ? (3 * static_cast<int64_t>(amount) * w1) >> 8
                                         : (3 * static_cast<int64_t>(amount) * w1 * secondWeights[x]) >> 16;
        ArgbPixel& l = layerRow[x];
        const ArgbPixel& b = baseRow[x];
        l = ArgbPixel(ExtrapolateByte(l.alpha, b.alpha, d), ExtrapolateByte(l.red, b.red, d),
                      ExtrapolateByte(l.green, b.green, d), ExtrapolateByte(l.blue, b.blue, d));
    }
}

int Compositor::ApplyThroughMasks()
{
    if (base == nullptr || layer == nullptr) return 1;
    if (amount == 0 || mix == 0) {
        base->CopyTo(*layer);
        return 1;
    }
    const int32_t h = Height(), n = RowWidth();
    // Both flags need an enabled mask; otherwise the whole image gets the uniform amount and
    // threshold.
    const bool weighExtrapolation = enabledCount > 0 && masksWeightExtrapolation;
    const bool weighStep = enabledCount > 0 && masksWeightStep;
    const int64_t uniformStep = 256 - static_cast<int64_t>(mix);
    for (int32_t y = 0; y < h; ++y) {
        const ArgbPixel* b = RowAt(*base, y);
        ArgbPixel* l = RowAt(*layer, y);
        if (weighExtrapolation)
            ExtrapolateMaskedRow(b, l, y);
        else
            BlendRowsWeighted(b, l, n, amount, 25);
        if (!weighStep) {
            StepRow(l, b, n, uniformStep);
            continue;
        }
        // ExtrapolateMaskedRow has already loaded this row's weights when it ran.
        if (!weighExtrapolation) LoadMaskWeights(y);
        for (int32_t x = 0; x < n; ++x) {
            // t is how far the weight falls short of 256. With two masks the shortfalls multiply,
            // so full weight in either one gives 0.
            const int64_t t = secondMask < 0 ? 256 - static_cast<int64_t>(firstWeights[x])
                                             : ((256 - static_cast<int64_t>(firstWeights[x])) *
                                                (256 - static_cast<int64_t>(secondWeights[x]))) >>
                                                   8;
            // The cube keeps the extra threshold small until the weight is low: t 128 adds 32,
            // while t 256 adds 256 and the pixel becomes the base.
            StepPixel(l[x], b[x], uniformStep + ((t * t * t) >> 16));
        }
    }
    return 1;
}

void StepWorldToward(const TQXWorld* a, TQXWorld* b, int k)
{
    if (a == nullptr || b == nullptr || a->pixels == nullptr || b->pixels == nullptr) return;
    // Clipping to the smaller size keeps both images within their rows.
    const int h = std::min<int>(a->height, b->height), n = std::min<int>(a->width, b->width);
    for (int y = 0; y < h; ++y) StepRow(RowAt(*b, y), RowAt(*a, y), n, k);
}
