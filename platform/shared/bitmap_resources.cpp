// Bitmap resources as packed device-independent bitmaps, from the picture either build finds.
#include "bitmap_resources.h"

#include <cstring>

namespace {

// Builds a packed device-independent bitmap from a picture of palette indices: a 40-byte header, a
// 256-entry colour table at 8 bits per pixel or none at 32, then the rows. The two helpers store
// header fields low byte first whatever the host's byte order. The result grows in a local vector
// and reaches the caller only when complete.
void PutU16(uint8_t* at, uint16_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
}

void PutU32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(v >> (8 * i));
}

}  // namespace

bool FxLoadBitmapResourceAsDib(uint16_t id, uint16_t bitCount, std::vector<uint8_t>* out)
{
    const BitmapResource* picture = FxFindBitmapResource(id);
    if (!picture || !out || picture->width <= 0 || picture->height <= 0)
        return false;
    if (bitCount == 0)
        bitCount = picture->bitsPerPixel;
    if (bitCount != 8 && bitCount != 32)
        return false;

    const uint32_t width = static_cast<uint32_t>(picture->width);
    const uint32_t height = static_cast<uint32_t>(picture->height);
    const uint32_t colours = bitCount == 8 ? 256 : 0;
    // Rows are padded to whole 4-byte units: a width of 5 at 8 bits gives (40 + 31) / 32 * 4 = 8
    // bytes.
    const uint32_t rowBytes = ((width * bitCount + 31) / 32) * 4;
    const uint32_t imageBytes = rowBytes * height;
    // The zero fill supplies the header fields not set below, the unused colours and the row
    // padding.
    std::vector<uint8_t> dib(40 + 4 * colours + imageBytes, 0);

    uint8_t* header = dib.data();
    PutU32(header + 0, 40);
    PutU32(header + 4, width);
    PutU32(header + 8, height);
    PutU16(header + 12, 1);
    PutU16(header + 14, bitCount);
    PutU32(header + 16, 0);
    PutU32(header + 20, imageBytes);
    PutU32(header + 32, colours);

    uint8_t* table = header + 40;
    const uint32_t known = picture->colourCount < colours ? picture->colourCount : colours;
    if (known > 0)
        std::memcpy(table, picture->palette, 4 * known);

    uint8_t* bits = table + 4 * colours;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* source = picture->indices + static_cast<std::size_t>(y) * width;
        uint8_t* row = bits + static_cast<std::size_t>(height - 1 - y) * rowBytes;  // bottom row first
        if (bitCount == 8) {
            std::memcpy(row, source, width);
            continue;
        }
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t index = source[x];
            // An index past the palette leaves its pixel zero, which is black.
            if (index < picture->colourCount)
                std::memcpy(row + 4 * x, picture->palette + 4 * index, 3);  // blue, green, red; 0
        }
    }
    out->swap(dib);
    return true;
}
