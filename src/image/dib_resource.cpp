// Packed bitmaps read from device bitmaps: DibBuffer's bitmap-resource constructor and
// BitmapToPackedDib.
#include "image/dib_buffer.h"

// When loading fails, handle and header keep their null defaults. Otherwise the pixels are copied
// into a block of their own, so the object does not depend on the loaded bitmap afterwards.
DibBuffer::DibBuffer(uint16_t resourceId, uint16_t bitCount)
{
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(resourceId)) return;
    handle = BitmapToPackedDib(static_cast<HBITMAP>(bitmap), 0, bitCount, nullptr, DIB_RGB_COLORS);
    Lock();
}  // the loaded bitmap object is deleted here

namespace {

// Asks GetDIBits twice: first without a bits pointer to complete the header, then, with the block
// grown to the final size, for the rows. Expects a bitCount of 1 to 32 and the palette already
// selected into dc. The returned block is unlocked and belongs to the caller.
GlobalHandle ReadPackedDib(HDC dc, HBITMAP bitmap, int compression, uint16_t bitCount, UINT colourUsage,
                           const BITMAP& description)
{
    BitmapInfoHeader header;
    header.biSize = 40;
    header.biWidth = description.bmWidth;
    header.biHeight = description.bmHeight;
    header.biPlanes = 1;
    header.biBitCount = bitCount;
    header.biCompression = static_cast<DWORD>(compression);
    const uint32_t tableEntries = bitCount <= 8 ? 1u << bitCount : 0u;

    GlobalHandle block = FxGlobalAlloc(kGmemMoveable, 40 + 4 * tableEntries);
    if (block == nullptr) return nullptr;
    auto* info = static_cast<BITMAPINFO*>(FxGlobalLock(block));
    if (info == nullptr) {
        FxGlobalFree(block);
        return nullptr;
    }
    info->bmiHeader = header;
    const UINT rows = header.biHeight > 0 ? static_cast<UINT>(header.biHeight) : 0;
    GetDIBits(dc, bitmap, 0, rows, nullptr, info, colourUsage);  // completes the header
    // Kept in a local copy, since info is no longer valid once the block is unlocked and
    // reallocated.
    header = info->bmiHeader;
    // Used when no image size was reported. 100 x 50 at 8 bits gives 5000 bytes, or 7500 with
    // compression, which has no fixed row size.
    if (header.biSizeImage == 0) {
        const int64_t image = static_cast<int64_t>(DibRowBytes(header.biWidth, bitCount)) * header.biHeight;
        header.biSizeImage = static_cast<DWORD>(compression != 0 ? image * 3 / 2 : image);
    }
    const uint32_t colours = header.biClrUsed != 0 ? header.biClrUsed : tableEntries;
    FxGlobalUnlock(block);

    GlobalHandle grown = FxGlobalReAlloc(block, header.biSize + 4 * colours + header.biSizeImage, 0);
    // A failed reallocation leaves the old block in place, so it still has to be freed.
    if (grown == nullptr) {
        FxGlobalFree(block);
        return nullptr;
    }
    block = grown;
    info = static_cast<BITMAPINFO*>(FxGlobalLock(block));
    if (info == nullptr) {
        FxGlobalFree(block);
        return nullptr;
    }
    // The colour count is settled before the bits pointer is formed, so the rows go after the
    // whole table instead of over it.
    header.biClrUsed = colours;
    info->bmiHeader = header;
    uint8_t* bits = reinterpret_cast<uint8_t*>(info) + header.biSize + 4 * colours;
    const int copied = GetDIBits(dc, bitmap, 0, rows, bits, info, colourUsage);
    // Set again after the call, which may rewrite the header; GetBits must find the rows where
    // they were just put.
    info->bmiHeader.biClrUsed = colours;
    FxGlobalUnlock(block);
    if (rows > 0 && copied <= 0) {
        // A bitmap that could not be read is no picture; do not hand out blank rows.
        FxGlobalFree(block);
        return nullptr;
    }
    return block;
}

}  // namespace

GlobalHandle BitmapToPackedDib(HBITMAP bitmap, int compression, uint16_t bitCount, HPALETTE palette,
                               uint16_t colourUsage)
{
    if (bitmap == nullptr) return nullptr;
    if (palette == nullptr) palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    BITMAP description;
    if (GetObjectA(bitmap, sizeof description, &description) == 0) return nullptr;
    if (bitCount == 0) bitCount = static_cast<uint16_t>(description.bmPlanes * description.bmBitsPixel);
    // Tested after 0 has been replaced, so the bitmap's own depth is held to the same range.
    if (bitCount == 0 || bitCount > 32) return nullptr;

    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return nullptr;
    HPALETTE previous = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    GlobalHandle result = ReadPackedDib(dc, bitmap, compression, bitCount, colourUsage, description);
    // Reached whether or not the read succeeded; the previous palette goes back before the context
    // is deleted.
    SelectPalette(dc, previous, FALSE);
    DeleteDC(dc);
    return result;
}
