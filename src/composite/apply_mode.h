#pragma once
// The apply (blend) modes of the framework. 0..22 are the "Apply Mode" popup items; 23..28 exist
// only inside the compositor. A blender treats a value it does not handle as Normal.
#include <cstdint>

enum class ApplyMode : int32_t {
    Normal = 0,
    Lighten = 1,
    Darken = 2,
    Multiply = 3,
    Screen = 4,
    Difference = 5,
    Lighter = 6,
    Darker = 7,
    ScaleMultiply = 8,
    ScaleScreen = 9,
    DifferenceX2 = 10,
    DifferenceX4 = 11,
    Add = 12,
    Subtract = 13,
    Overlay = 14,
    SoftLight = 15,
    HardLight = 16,
    Hue = 17,
    Saturation = 18,
    Color = 19,
    Lightness = 20,
    Transparency = 21,
    Opacity = 22,
    NearerMidChannel = 23,
    FartherMidLuma = 24,
    Extrapolate = 25,
    ClampedSubtract = 26,
    FartherMidChannel = 27,
    NearerMidLuma = 28,
};

inline constexpr int32_t kApplyModeCount = 29;
inline constexpr int32_t kPopupApplyModeCount = 23;
