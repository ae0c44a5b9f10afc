#pragma once
// PNG files decoded and encoded over zlib alone, for the Windows host, which has no PNG library. Plain
// C++ without system calls, so it is built and tested on every platform.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "png_io.h"

namespace png_codec {

// Reads any PNG, interlaced or not, into 8-bit alpha, red, green, blue, as ReadPng does (16-bit samples
// scaled to v x 255 / 65535 rounded; *reduced then true). The picture's size is checked before its
// memory is set aside, and no more memory than the pixels and two rows is. False with the reason.
bool Decode(const uint8_t* data, size_t size, HostImage* image, std::string* reason, bool* reduced);

// The picture as an 8-bit RGBA PNG, rows filtered and compressed as the Linux writer does them.
// False with the reason when zlib fails.
bool Encode(const HostImage& image, std::vector<uint8_t>* file, std::string* reason);

}  // namespace png_codec
