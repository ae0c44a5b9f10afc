#pragma once
// Whole-image compositing: a layer image blended over a base image row by row, the result written
// into the layer. Compositor::Apply blends by any apply mode with a mix (how much of the mode's
// result replaces the plain layer) and an amount (how much of that replaces the base).
// Compositor::ApplyThroughMasks extrapolates away from the base (mode 25) and then steps every byte
// back toward the base by a threshold; one or two selection masks can weight either part per pixel.
// Base and layer have the same size (the loops clip to both); each is walked in its own row order.
// The Compositor owns nothing; the masks array and the masks outlive it.
#include <cstdint>
#include <vector>

#include "image/pixel.h"

class TQXWorld;
class SelectrixMask;

class Compositor
{
  public:
    // Mode 25; prepares every mask that does not choose every pixel (the enabled masks).
    // option: 0 the masks weight the extrapolation, 1 the threshold step, 2 both, other neither.
    Compositor(TQXWorld* base, TQXWorld* layer, int32_t mix, int32_t amount, int32_t option,
               SelectrixMask** masks, int32_t maskCount);
    Compositor(TQXWorld* base, TQXWorld* layer, int32_t mode, int32_t mix, int32_t amount);

    // 1 when done; 0 (after the out-of-memory alert, layer untouched) when the temporary image of
    // the partial-mix path could not get pixels.
    int Apply();
    // Always 1.
    int ApplyThroughMasks();
    // The mask-weighted extrapolation of image row y.
    void ExtrapolateMaskedRow(const ArgbPixel* baseRow, ArgbPixel* layerRow, int32_t y);

    TQXWorld* base = nullptr;
    TQXWorld* layer = nullptr;
    int32_t mode = 0;
    int32_t mix = 256;
    int32_t amount = 256;
    SelectrixMask** masks = nullptr;
    int32_t maskCount = 0;
    int32_t enabledCount = 0;
    int32_t lastEnabled = -1;
    int32_t option = 0;
    bool masksWeightExtrapolation = false;
    bool masksWeightStep = false;
    int32_t width = 0;

  private:
    int32_t Height() const;
    int32_t RowWidth() const;
    // Weights of row y of the first one or two enabled masks into firstWeights / secondWeights.
    void LoadMaskWeights(int32_t y);
    int32_t firstMask = -1;
    int32_t secondMask = -1;
    std::vector<int32_t> firstWeights;
    std::vector<int32_t> secondWeights;
};

// Moves every byte of b toward the byte of a at the same place by at most k: differences up to k
// vanish, larger ones shrink by k. Runs over a's height and width.
void StepWorldToward(const TQXWorld* a, TQXWorld* b, int k);
