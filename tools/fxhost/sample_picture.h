#pragma once
// The built-in sample picture that renders use when no input is given.
#include "png_io.h"

inline constexpr int32_t kSampleWidth = 1280;
inline constexpr int32_t kSampleHeight = 720;

// Bold shapes and block letters in several colours on a transparent ground, with soft-edged
// (half transparent) rims, made by code: kSampleWidth x kSampleHeight.
HostImage MakeSamplePicture();

// The picture box-blurred radius pixels each way (rows, then columns; the edge pixels repeat beyond
// the picture), each channel alone: a soft copy for a gel or matte layer. radius 0 gives a copy.
HostImage BlurImage(const HostImage& image, int32_t radius);

// Each colour channel multiplied by the tint's (c x t / 255, rounded), alpha kept.
HostImage TintImage(const HostImage& image, ArgbPixel tint);

// An opaque top-to-bottom ramp from one colour to another, kSampleWidth x kSampleHeight: row y takes
// from + (to - from) x y / (height - 1), rounded, channel by channel. The light lays a gel's rows
// across its band, so this colours the band from one edge to the other.
HostImage MakeGradientPicture(ArgbPixel from, ArgbPixel to);
