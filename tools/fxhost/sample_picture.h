#pragma once
// The built-in sample picture that renders use when no input is given.
#include <string>
#include <vector>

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

// A photo-like scene, opaque, kSampleWidth x kSampleHeight: a sky from deep blue to a warm horizon
// with streaks of cloud and a sun, three ridges of hills with fir trees, and a title. Drawn with
// integers only, so every build gives the same bytes.
HostImage MakeScenePicture();

// Each glyph of the 5 x 7 block font takes this many columns, the last one a space.
inline constexpr int32_t kGlyphAdvance = 6;

// text in 5 x 7 block letters scale pixels to a dot, the top-left corner at (left, top); letters of
// either case, digits and "%-/.+="; other characters leave a blank.
void DrawText(HostImage& image, int32_t left, int32_t top, int32_t scale, const std::string& text, ArgbPixel colour);

// The tiles in rows of columns on a dark ground, each over a grey checkerboard (so transparency
// shows) with its label, if any, centred below it in block letters.
HostImage MakeContactSheet(const std::vector<HostImage>& tiles, const std::vector<std::string>& labels,
                           int32_t columns);
