#pragma once
// Packed device-independent bitmaps: a 40-byte header, the colour table (4 bytes an entry: blue,
// green, red, reserved) and the rows, stored bottom row first and each padded to a multiple of 4
// bytes, all in one movable global-memory block. DibBuffer is the storage behind every TQXWorld
// that owns its pixels (32 bits per pixel, rows of exactly 4 x width bytes).
#include <cstdint>

#include "gdi.h"
#include "global_memory.h"
#include "image/pixel.h"
#include "memory_exception.h"

// The packed bitmap's header (40 bytes), the device-context layer's own.
using BitmapInfoHeader = BITMAPINFOHEADER;

// Bytes of one stored row: ((width x bitCount + 31) / 32) x 4.
int32_t DibRowBytes(int32_t width, int32_t bitCount);

class DibBuffer : public CObject
{
  public:
    GlobalHandle handle = nullptr;       // the packed bitmap's block, or null
    BitmapInfoHeader* header = nullptr;  // the locked header, or null while unlocked
    Rect rect;                           // {0, 0, biHeight, biWidth} after locking, or the last Reshape
    int32_t capacity = 0;                // pixels the block holds while locked, else 0

    // Bitmap resource resourceId of the module as a packed bitmap of bitCount bits (0 = its own);
    // empty (no handle) when the module has no such bitmap.
    DibBuffer(uint16_t resourceId, uint16_t bitCount);
    // A new packed bitmap of the Rect's size; empty when its block cannot be had.
    DibBuffer(Rect bounds, int bitCount);
    ~DibBuffer();
    DibBuffer(const DibBuffer&) = delete;
    DibBuffer& operator=(const DibBuffer&) = delete;

    void Lock();
    void Unlock();
    // Start of the pixel rows (after the header and colour table), or null while unlocked.
    uint8_t* GetBits() const;
    // Takes the Rect's size when it fits the capacity (rect = the Rect, unmoved); the pixel bytes
    // stay where they are. False, and nothing changed, for an empty Rect or one too large.
    bool Reshape(const Rect& bounds);
    // Copy min(count, biWidth) pixels from or to stored row min(storedRow, biHeight - 1) (0 = the
    // bottom row), as 32-bit pixels moved unchanged. 1 after copying; 0 (nothing copied) for a
    // null pointer, an object without a locked block, a bitmap that is not 32-bit, a negative
    // stored row or a count of 0 or less.
    int ReadRow(int16_t storedRow, ArgbPixel* destination, int16_t count) const;
    int WriteRow(int16_t storedRow, const ArgbPixel* source, int16_t count);
};

// A movable block holding a packed bitmap of the size and depth, its rows uninitialised (the
// portable block is zero-filled) and, for 8 bits or fewer, a colour table of 2^bitCount entries
// (1 bit: black and white; else the 16 standard VGA colours first, the rest zero). Null when the
// block cannot be had or the size is negative or too large for 32-bit sizes.
GlobalHandle NewPackedDib(int16_t bitCount, int width, int height);

// A movable block holding the bitmap as a packed bitmap of bitCount bits (0 = the bitmap's own
// planes x bits), read through a screen-compatible memory device context with the palette (null
// = the stock default palette) selected. The rows follow the colour table of 2^bitCount entries
// for 8 bits or fewer (biClrUsed set to it). Null for a null bitmap, a failed block or read.
GlobalHandle BitmapToPackedDib(HBITMAP bitmap, int compression, uint16_t bitCount, HPALETTE palette,
                               uint16_t colourUsage);

// A new unlocked 32-bit packed bitmap converted from a 1-, 4-, 8-, 16- (5-5-5) or 24-bit one;
// rows of other depths are left as allocated. sourceBits null = the bits after the source's colour
// table (biClrUsed 0 counting as 2^bitCount for 8 bits or fewer). Palette indexes beyond the
// table read its last entry. Null for a null source or when the block cannot be had.
GlobalHandle ConvertDibTo32(const BitmapInfoHeader* source, const uint8_t* sourceBits, int16_t bitCount);
