#pragma once
// Pictures and masks for the colour-filter tests.
#include <cstdint>
#include <vector>

#include "filters_test_support.h"
#include "select/selectrix_mask.h"

inline ArgbPixel Argb(int a, int r, int g, int b)
{
    return ArgbPixel(static_cast<uint8_t>(a), static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                     static_cast<uint8_t>(b));
}

// Kind None: every pixel chosen, no soft weights.
inline SelectrixSettings ChooseAll() { return SelectrixSettings(); }

// Kind Nothing: no pixel chosen.
inline SelectrixSettings ChooseNothing()
{
    SelectrixSettings s;
    s.kind = static_cast<int32_t>(SelectrixKind::Nothing);
    return s;
}

// Pixels whose red lies in 100..200. softness 0 gives hard rows; with softness 10 the weights are
// soft rows, yet still exactly 0 or 256 for reds far from both ends (kChosenRed, kOtherReds).
inline SelectrixSettings RedWithin(float softness)
{
    SelectrixSettings s;
    s.kind = static_cast<int32_t>(SelectrixKind::Red);
    s.low = 100.0f;
    s.high = 200.0f;
    s.softness = softness;
    return s;
}
inline constexpr int kChosenRed = 150;
inline constexpr int kOtherReds[2] = {20, 250};

// A w x h picture with varied pixels; red is one of 150, 20, 250 so that RedWithin decides cleanly.
inline void FillPattern(FilterPicture& p)
{
    const int reds[3] = {kChosenRed, kOtherReds[0], kOtherReds[1]};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            p.At(x, y) = Argb(255 - 7 * ((x + y) % 9), reds[(x + 2 * y) % 3], (37 * x + 11 * y) % 256,
                              (91 * x + 53 * y + 17) % 256);
}

inline bool RedChosen(const ArgbPixel& p) { return p.red == kChosenRed; }
