#pragma once
// The built-in sample picture that renders use when no input is given.
#include "png_io.h"

inline constexpr int32_t kSampleWidth = 1280;
inline constexpr int32_t kSampleHeight = 720;

// Bold shapes and block letters in several colours on a transparent ground, with soft-edged
// (half transparent) rims, made by code: kSampleWidth x kSampleHeight.
HostImage MakeSamplePicture();
