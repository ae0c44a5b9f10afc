// Bitmap resources read from the module's own resource section (packed 8-bit bitmaps).
#include "bitmap_resources.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "win32/win32_system.h"

namespace {

// Turns bitmap resources into top-down rows of 8-bit colour indices with their colour table, on
// demand, and keeps each answer until the program ends. FxFindBitmapResource asks its map first;
// on a miss it locates the resource, hands the bytes to ReadPicture and stores the outcome,
// failures included. The descriptor it returns points into vectors owned by the stored picture, so
// callers must not free it. The small readers build little-endian numbers byte by byte, so the
// resource data needs no alignment.
uint32_t GetU32(const uint8_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }
uint16_t GetU16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// A picture read out of a resource, in the portable form (rows top to bottom, no padding).
struct LoadedPicture {
    BitmapResource resource{};
    std::vector<uint8_t> palette;
    std::vector<uint8_t> indices;
};

// Reads an uncompressed 8-bit packed bitmap; null for anything else or a short resource.
std::unique_ptr<LoadedPicture> ReadPicture(uint16_t id, const uint8_t* data, uint32_t size)
{
    if (data == nullptr || size < 40 || GetU32(data) < 40)
        return nullptr;
    const uint32_t headerSize = GetU32(data);
    const auto width = static_cast<int32_t>(GetU32(data + 4));
    const auto height = static_cast<int32_t>(GetU32(data + 8));
    const uint16_t bits = GetU16(data + 14);
    const uint32_t compression = GetU32(data + 16);
    uint32_t colours = GetU32(data + 32);
    if (bits != 8 || compression != 0 || width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return nullptr;
    // Zero means a full table in this format, so both zero and an oversized count are read as 256
    // entries of four bytes.
    if (colours == 0 || colours > 256)
        colours = 256;
    // Stored rows are padded to a multiple of four bytes: width 5 gives 8, and width 8 stays 8.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) + 3u) & ~uint64_t{3};
    const uint64_t needed = uint64_t{headerSize} + 4u * colours + rowBytes * static_cast<uint64_t>(height);
    if (needed > size)
        return nullptr;
    auto picture = std::make_unique<LoadedPicture>();
    picture->palette.assign(data + headerSize, data + headerSize + 4u * colours);
    for (uint32_t i = 0; i < colours; ++i)
        picture->palette[4 * i + 3] = 0;
    picture->indices.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    const uint8_t* rows = data + headerSize + 4u * colours;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* source = rows + static_cast<size_t>(height - 1 - y) * rowBytes;  // stored bottom row first
        std::memcpy(picture->indices.data() + static_cast<size_t>(y) * static_cast<size_t>(width), source,
                    static_cast<size_t>(width));
    }
    // The raw pointers are taken only now, when both vectors have their final size; resizing
    // either one later would leave them dangling.
    picture->resource = {id, width, height, 8, colours, picture->palette.data(), picture->indices.data()};
    return picture;
}

}  // namespace

const BitmapResource* FxFindBitmapResource(uint16_t id)
{
    static std::mutex mutex;
    static std::map<uint16_t, std::unique_ptr<LoadedPicture>> loaded;
    std::lock_guard<std::mutex> lock(mutex);
    const auto known = loaded.find(id);
    // A stored null means an earlier search failed, so the resource is not looked up again.
    if (known != loaded.end())
        return known->second ? &known->second->resource : nullptr;
    HINSTANCE module = FxModuleInstance();
    HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));  // RT_BITMAP
    std::unique_ptr<LoadedPicture> picture;
    if (info != nullptr) {
        const auto* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, info)));
        picture = ReadPicture(id, data, SizeofResource(module, info));
    }
    const BitmapResource* result = picture ? &picture->resource : nullptr;
    // Moving the unique_ptr hands over ownership but leaves the picture where it is, so the result
    // taken above stays valid.
    loaded.emplace(id, std::move(picture));
    return result;
}
