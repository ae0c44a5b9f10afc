/*
 * Builds packed bitmaps, gives locked row access to them and converts shallower ones to 32 bits.
 * NewPackedDib lays out header, colour table and rows in one block; DibBuffer takes that block
 * over, keeps it locked until Unlock or destruction, and then frees it. Row addresses are worked
 * out anew from the header on each access, so after Reshape the same bytes are read with the new
 * width. A null header marks the unlocked or empty state, which the accessors test before touching
 * the block.
 */
#include "image/dib_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The standard 16 VGA colours in the system's order, as blue, green, red, reserved.
constexpr uint8_t kVgaPalette[16][4] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0},
};

uint32_t TableEntries(int32_t bitCount) { return bitCount >= 1 && bitCount <= 8 ? 1u << bitCount : 0u; }

}  // namespace

int32_t DibRowBytes(int32_t width, int32_t bitCount)
{
    // Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) /
    // 32 = 3 words, 12 bytes. The product is 64-bit because width x bitCount can pass int32.
    return static_cast<int32_t>((static_cast<int64_t>(width) * bitCount + 31) / 32 * 4);
}

GlobalHandle NewPackedDib(int16_t bitCount, int width, int height)
{
    // A width or height of 0 is accepted and gives a block with the header and table but no rows.
    if (bitCount <= 0 || bitCount > 32 || width < 0 || height < 0) return nullptr;
    const uint32_t colours = TableEntries(bitCount);
    const int64_t rowBytes = (static_cast<int64_t>(width) * bitCount + 31) / 32 * 4;
    const int64_t size = 40 + 4 * static_cast<int64_t>(colours) + rowBytes * height;
    // Tested before the size is narrowed to 32 bits for the allocator; a larger one would be cut
    // to a block too small for its rows.
    if (size > 0x7fffffff) return nullptr;
    GlobalHandle handle = FxGlobalAlloc(kGmemMoveable, static_cast<uint32_t>(size));
    if (handle == nullptr) return nullptr;
    void* block = FxGlobalLock(handle);
    if (block == nullptr) {
        FxGlobalFree(handle);
        return nullptr;
    }
    BitmapInfoHeader header;
    header.biSize = 40;
    header.biPlanes = 1;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = static_cast<uint16_t>(bitCount);
    // The count is written out even for a full table, because GetBits skips exactly biClrUsed
    // entries; a 0 at 8 bits would make it return the table as pixels.
    header.biClrUsed = colours;
    std::memcpy(block, &header, sizeof header);
    uint8_t* table = static_cast<uint8_t*>(block) + sizeof header;
    // One bit needs its own table: the second VGA entry is dark red, not white.
    if (bitCount == 1) {
        const uint8_t blackWhite[8] = {0, 0, 0, 0, 255, 255, 255, 0};
        std::memcpy(table, blackWhite, sizeof blackWhite);
    } else if (colours > 0) {
        // The smaller count keeps the copy inside a short table: 2 bits have 4 entries, so 16
        // bytes are copied; 8 bits have 256, of which the first 16 are set here.
        std::memcpy(table, kVgaPalette, 4 * std::min<size_t>(16, colours));
    }
    FxGlobalUnlock(handle);
    return handle;
}

DibBuffer::DibBuffer(Rect bounds, int bitCount)
{
    // A failed allocation leaves handle null; Lock then returns at once and the object stays
    // empty.
    handle = NewPackedDib(static_cast<int16_t>(bitCount), bounds.Width(), bounds.Height());
    Lock();
}

DibBuffer::~DibBuffer()
{
    Unlock();
    if (handle != nullptr) FxGlobalFree(handle);
}

void DibBuffer::Lock()
{
    if (handle == nullptr) return;
    header = static_cast<BitmapInfoHeader*>(FxGlobalLock(handle));
    if (header == nullptr) return;
    rect = Rect{0, 0, static_cast<int16_t>(header->biHeight), static_cast<int16_t>(header->biWidth)};
    // A negative product, as from a negative height, becomes capacity 0, so Reshape refuses every
    // size.
    const int64_t pixelCount = static_cast<int64_t>(header->biWidth) * header->biHeight;
    capacity = static_cast<int32_t>(std::clamp<int64_t>(pixelCount, 0, INT32_MAX));
}

void DibBuffer::Unlock()
{
    if (handle == nullptr || header == nullptr) return;
    FxGlobalUnlock(handle);
    // The block is movable, so the old address must not be used after unlocking. rect keeps its
    // last value.
    header = nullptr;
    capacity = 0;
}

uint8_t* DibBuffer::GetBits() const
{
    if (header == nullptr) return nullptr;
    return reinterpret_cast<uint8_t*>(header) + header->biSize + 4 * header->biClrUsed;
}

bool DibBuffer::Reshape(const Rect& bounds)
{
    const int16_t w = bounds.Width();
    const int16_t h = bounds.Height();
    // Compared with the capacity taken at locking, not with the header, which an earlier Reshape
    // may have shrunk. A locked 100 x 50 block holds 5000 pixels: 70 x 70 (4900) fits, 71 x 71
    // (5041) does not, and 100 x 50 can be taken again later.
    if (header == nullptr || w <= 0 || h <= 0 || static_cast<int32_t>(w) * h > capacity) return false;
    rect = bounds;
    header->biWidth = w;
    header->biHeight = h;
    return true;
}

int DibBuffer::ReadRow(int16_t storedRow, ArgbPixel* destination, int16_t count) const
{
    // Also refused: a negative row or count, and a bitmap of another depth, whose rows are not
    // 4 x biWidth bytes long.
    if (destination == nullptr || handle == nullptr || header == nullptr || header->biBitCount != 32 ||
        storedRow < 0 || count <= 0 || header->biWidth <= 0 || header->biHeight <= 0)
        return 0;
    // With biWidth 100, a count of 120 copies 100 pixels and leaves the last 20 of the destination
    // as they were.
    const int32_t n = std::min<int32_t>(count, header->biWidth);
    const int32_t r = std::min<int32_t>(storedRow, header->biHeight - 1);
    const uint8_t* row = GetBits() + 4 * static_cast<int64_t>(header->biWidth) * r;
    std::memmove(destination, row, 4 * static_cast<size_t>(n));
    return 1;
}

// Mirrors ReadRow's tests and limits. A stored row past the end overwrites the last one: row 60 of
// 50 goes to row 49.
int DibBuffer::WriteRow(int16_t storedRow, const ArgbPixel* source, int16_t count)
{
    if (source == nullptr || handle == nullptr || header == nullptr || header->biBitCount != 32 ||
        storedRow < 0 || count <= 0 || header->biWidth <= 0 || header->biHeight <= 0)
        return 0;
    const int32_t n = std::min<int32_t>(count, header->biWidth);
    const int32_t r = std::min<int32_t>(storedRow, header->biHeight - 1);
    uint8_t* row = GetBits() + 4 * static_cast<int64_t>(header->biWidth) * r;
    std::memmove(row, source, 4 * static_cast<size_t>(n));
    return 1;
}

GlobalHandle ConvertDibTo32(const BitmapInfoHeader* source, const uint8_t* sourceBits, int16_t /*bitCount*/)
{
    if (source == nullptr) return nullptr;
    const int32_t width = source->biWidth;
    const int32_t height = source->biHeight;
    const int32_t depth = source->biBitCount;
    // The depth comes from the source header, not from the last parameter. A negative height,
    // which marks a top-down bitmap, is refused by NewPackedDib and so gives null.
    GlobalHandle result = NewPackedDib(32, width, height);
    if (result == nullptr) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(FxGlobalLock(result));
    if (block == nullptr) {
        FxGlobalFree(result);
        return nullptr;
    }
    // A colour count of 0 means the full table for 8 bits or fewer.
    const uint32_t colours = source->biClrUsed != 0 ? source->biClrUsed : TableEntries(depth);
    // The table is found through biSize, so source headers longer than 40 bytes work too.
    const uint8_t* table = reinterpret_cast<const uint8_t*>(source) + source->biSize;
    const uint8_t* bits = sourceBits != nullptr ? sourceBits : table + 4 * static_cast<size_t>(colours);
    uint8_t* out = block + 40;
    const int64_t sourceRowBytes = (static_cast<int64_t>(width) * depth + 31) / 32 * 4;

    // Copies all four bytes of a colour entry as one pixel. The case of no colours comes first
    // because colours - 1 would wrap round.
    auto entry = [&](uint32_t index, uint8_t* pixel) {
        if (colours == 0) {
            std::memset(pixel, 0, 4);
            return;
        }
        // A crafted index past a short table reads its last entry, never beyond it.
        std::memcpy(pixel, table + 4 * static_cast<size_t>(std::min(index, colours - 1)), 4);
    };

    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = bits + sourceRowBytes * y;
        uint8_t* pixel = out + 4 * static_cast<int64_t>(width) * y;
        switch (depth) {
            case 1:
            case 4: {
                // The leftmost pixel sits in the highest bits. At 4 bits the mask is 15 and shift
                // runs 4, 0, so byte 0xA5 gives index 10, then 5; at 1 bit the mask is 1 and shift
                // runs from 7 to 0.
                const uint32_t mask = 255u >> (8 - depth);
                int shift = 8 - depth;
                for (int32_t x = 0; x < width; ++x, pixel += 4) {
                    entry((*in >> shift) & mask, pixel);
                    shift -= depth;
                    if (shift < 0) {
                        shift = 8 - depth;
                        ++in;
                    }
                }
                break;
            }
            case 8:
                for (int32_t x = 0; x < width; ++x, pixel += 4) entry(in[x], pixel);
                break;
            case 16:
                for (int32_t x = 0; x < width; ++x, pixel += 4) {
                    const uint32_t v = in[2 * x] | (in[2 * x + 1] << 8);
                    const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                    // Repeating the top bits below spreads 0..31 over 0..255: 31 gives 248 + 7 =
                    // 255 and 16 gives 128 + 4 = 132.
                    pixel[0] = static_cast<uint8_t>((b << 3) | (b >> 2));
                    pixel[1] = static_cast<uint8_t>((g << 3) | (g >> 2));
                    pixel[2] = static_cast<uint8_t>((r << 3) | (r >> 2));
                    pixel[3] = 0;
                }
                break;
            case 24:
                for (int32_t x = 0; x < width; ++x, pixel += 4) {
                    // The source is already in blue, green, red order; just the fourth byte is
                    // added, as 0.
                    pixel[0] = in[3 * x];
                    pixel[1] = in[3 * x + 1];
                    pixel[2] = in[3 * x + 2];
                    pixel[3] = 0;
                }
                break;
            default:
                break;  // other depths are not converted
        }
    }
    // The caller receives the block unlocked and has to free it.
    FxGlobalUnlock(result);
    return result;
}
