#pragma once
// Bitmap resources of the module by id.
#include <cstdint>
#include <vector>

#include "module_resources.h"

// The picture of bitmap resource id, or null when the module has none.
const BitmapResource* FxFindBitmapResource(uint16_t id);

// Bitmap resource id as a packed device-independent bitmap: a 40-byte header (biSize 40,
// biWidth, biHeight positive = bottom-up, biPlanes 1, biBitCount, biCompression 0, biSizeImage,
// 0, 0, biClrUsed, 0), the colour table (4 bytes each: blue, green, red, 0) and the rows bottom
// row first, each padded to a multiple of 4 bytes. bitCount 0 keeps the picture's own depth (8);
// 32 gives blue, green, red, 0 per pixel and no table. False (out untouched) for a missing id or a
// depth other than 0, 8 and 32.
bool FxLoadBitmapResourceAsDib(uint16_t id, uint16_t bitCount, std::vector<uint8_t>* out);
