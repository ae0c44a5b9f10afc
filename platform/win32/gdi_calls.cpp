// The system's device-context calls (see gdi_calls.h).
#include "win32/gdi_calls.h"

#include "win32/win32_system.h"

// Forwards each call to the system function of the same name, behind signatures made of plain
// integers and untyped pointers. Callers can therefore use it without the system's headers, and
// the handle and structure types are restored here by casts. Results and errors pass back
// unchanged, and the calls keep no state of their own. Loading a module bitmap, creating a
// top-down bitmap and flushing are the additions with names or arguments of their own.
static_assert(sizeof(POINT) == 8 && sizeof(SIZE) == 8 && sizeof(RECT) == 16);
// Callers pass their own declarations of these structures as void pointers, so a size mismatch
// must stop the build. The sizes of LOGBRUSH and BITMAP include a pointer-sized field, and 12 and
// 24 hold only with four-byte pointers.
static_assert(sizeof(LOGPEN) == 16 && sizeof(LOGBRUSH) == 12 && sizeof(LOGFONTA) == 60);
static_assert(sizeof(BITMAP) == 24 && sizeof(BITMAPINFOHEADER) == 40);

namespace gdicall {

namespace {

// Restores the handle type that the system's declarations ask for; the value is unchanged, and
// null stays null.
HDC Dc(void* dc) { return static_cast<HDC>(dc); }

}  // namespace

// The leading :: is essential throughout: inside this namespace the bare name would find the
// wrapper itself and call it without end.
uint32_t GetLastError() { return ::GetLastError(); }
void SetLastError(uint32_t error) { ::SetLastError(error); }

void* CreateCompatibleDC(void* dc) { return ::CreateCompatibleDC(Dc(dc)); }
int DeleteDC(void* dc) { return ::DeleteDC(Dc(dc)); }
void* GetDC(void* window) { return ::GetDC(static_cast<HWND>(window)); }
// The window must be the one the context was obtained for, so both handles are passed.
int ReleaseDC(void* window, void* dc) { return ::ReleaseDC(static_cast<HWND>(window), Dc(dc)); }
void* GetDesktopWindow() { return ::GetDesktopWindow(); }
int GetDeviceCaps(void* dc, int index) { return ::GetDeviceCaps(Dc(dc), index); }
uint32_t GetObjectType(void* object) { return ::GetObjectType(object); }
// Returns the object that was selected before. Callers keep it to select it back, as the surface
// code in gdi.cpp does.
void* SelectObject(void* dc, void* object) { return ::SelectObject(Dc(dc), object); }
void* GetCurrentObject(void* dc, uint32_t type) { return ::GetCurrentObject(Dc(dc), type); }
void* GetStockObject(int index) { return ::GetStockObject(index); }
int DeleteObject(void* object) { return ::DeleteObject(object); }
int GetObjectA(void* object, int size, void* buffer) { return ::GetObjectA(object, size, buffer); }

uint32_t SetTextColor(void* dc, uint32_t color) { return ::SetTextColor(Dc(dc), color); }
uint32_t GetTextColor(void* dc) { return ::GetTextColor(Dc(dc)); }
uint32_t SetBkColor(void* dc, uint32_t color) { return ::SetBkColor(Dc(dc), color); }
uint32_t GetBkColor(void* dc) { return ::GetBkColor(Dc(dc)); }
int SetBkMode(void* dc, int mode) { return ::SetBkMode(Dc(dc), mode); }
int GetBkMode(void* dc) { return ::GetBkMode(Dc(dc)); }
uint32_t SetTextAlign(void* dc, uint32_t align) { return ::SetTextAlign(Dc(dc), align); }
uint32_t GetTextAlign(void* dc) { return ::GetTextAlign(Dc(dc)); }
// A null previousPoint stays null through the cast, and the system accepts it when the old
// position is not wanted.
int MoveToEx(void* dc, int x, int y, void* previousPoint) { return ::MoveToEx(Dc(dc), x, y, static_cast<POINT*>(previousPoint)); }
int GetCurrentPositionEx(void* dc, void* point) { return ::GetCurrentPositionEx(Dc(dc), static_cast<POINT*>(point)); }
void* SelectPalette(void* dc, void* palette, int forceBackground)
{
    return ::SelectPalette(Dc(dc), static_cast<HPALETTE>(palette), forceBackground);
}
uint32_t RealizePalette(void* dc) { return ::RealizePalette(Dc(dc)); }

void* CreatePen(int style, int width, uint32_t color) { return ::CreatePen(style, width, color); }
void* CreatePenIndirect(const void* logPen) { return ::CreatePenIndirect(static_cast<const LOGPEN*>(logPen)); }
void* CreateSolidBrush(uint32_t color) { return ::CreateSolidBrush(color); }
void* CreateBrushIndirect(const void* logBrush) { return ::CreateBrushIndirect(static_cast<const LOGBRUSH*>(logBrush)); }

// A point outside the clipping region gives 0xFFFFFFFF, which is not a colour and must be tested
// for before its parts are used.
uint32_t GetPixel(void* dc, int x, int y) { return ::GetPixel(Dc(dc), x, y); }
uint32_t SetPixel(void* dc, int x, int y, uint32_t color) { return ::SetPixel(Dc(dc), x, y, color); }
int LineTo(void* dc, int x, int y) { return ::LineTo(Dc(dc), x, y); }
int FillRect(void* dc, const void* rect, void* brush) { return ::FillRect(Dc(dc), static_cast<const RECT*>(rect), static_cast<HBRUSH>(brush)); }
int Rectangle(void* dc, int left, int top, int right, int bottom) { return ::Rectangle(Dc(dc), left, top, right, bottom); }
int RoundRect(void* dc, int left, int top, int right, int bottom, int ovalWidth, int ovalHeight)
{
    return ::RoundRect(Dc(dc), left, top, right, bottom, ovalWidth, ovalHeight);
}
int Ellipse(void* dc, int left, int top, int right, int bottom) { return ::Ellipse(Dc(dc), left, top, right, bottom); }
int BitBlt(void* dc, int x, int y, int width, int height, void* source, int sourceX, int sourceY, uint32_t rop)
{
    return ::BitBlt(Dc(dc), x, y, width, height, Dc(source), sourceX, sourceY, rop);
}

void* CreateRectRgn(int left, int top, int right, int bottom) { return ::CreateRectRgn(left, top, right, bottom); }
void* CreateRectRgnIndirect(const void* rect) { return ::CreateRectRgnIndirect(static_cast<const RECT*>(rect)); }
// The destination must be an existing region, since its contents are replaced and no handle is
// created. The result tells the kind of region, with 0 for an error.
int CombineRgn(void* destination, void* source1, void* source2, int mode)
{
    return ::CombineRgn(static_cast<HRGN>(destination), static_cast<HRGN>(source1), static_cast<HRGN>(source2), mode);
}
int FillRgn(void* dc, void* region, void* brush) { return ::FillRgn(Dc(dc), static_cast<HRGN>(region), static_cast<HBRUSH>(brush)); }
int GetRgnBox(void* region, void* rect) { return ::GetRgnBox(static_cast<HRGN>(region), static_cast<RECT*>(rect)); }
int PtInRegion(void* region, int x, int y) { return ::PtInRegion(static_cast<HRGN>(region), x, y); }

void* CreateFontIndirectA(const void* logFont) { return ::CreateFontIndirectA(static_cast<const LOGFONTA*>(logFont)); }
// The length is count in bytes; the text need not end in a zero.
int TextOutA(void* dc, int x, int y, const char* text, int count) { return ::TextOutA(Dc(dc), x, y, text, count); }
int GetTextExtentPointA(void* dc, const char* text, int count, void* size)
{
    return ::GetTextExtentPointA(Dc(dc), text, count, static_cast<SIZE*>(size));
}
int GetTextExtentPoint32A(void* dc, const char* text, int count, void* size)
{
    return ::GetTextExtentPoint32A(Dc(dc), text, count, static_cast<SIZE*>(size));
}

void* CreateBitmap(int width, int height, uint32_t planes, uint32_t bitsPerPixel, const void* bits)
{
    return ::CreateBitmap(width, height, planes, bitsPerPixel, bits);
}
void* CreateCompatibleBitmap(void* dc, int width, int height) { return ::CreateCompatibleBitmap(Dc(dc), width, height); }
// The number is passed in the form the system takes for resource names, and the search is in this
// program's own module. The caller owns the bitmap and deletes it.
void* LoadModuleBitmap(uint16_t id) { return ::LoadBitmapA(FxModuleInstance(), MAKEINTRESOURCEA(id)); }
int GetDIBits(void* dc, void* bitmap, uint32_t startRow, uint32_t rowCount, void* bits, void* info, uint32_t usage)
{
    return ::GetDIBits(Dc(dc), static_cast<HBITMAP>(bitmap), startRow, rowCount, bits, static_cast<BITMAPINFO*>(info),
                       usage);
}

// Creates a bitmap whose pixels the program can read and write directly. The pixel (x, y) is at
// pixels[y * width + x]: with width 10, the point (3, 2) is at index 23.
void* CreateTopDownDib(int width, int height, uint32_t** pixels)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory; a positive one would turn the picture
    // upside down for callers.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Starts as null, so a failed creation gives the caller a null pixel pointer along with the
    // null bitmap.
    void* bits = nullptr;
    // No context is needed because the colours are direct values, not palette indices. With no
    // file mapping given, the system allocates the pixel memory and frees it when the bitmap is
    // deleted.
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    *pixels = static_cast<uint32_t*>(bits);
    return bitmap;
}

// Completes the calling thread's batched drawing; call it before reading the memory from
// CreateTopDownDib.
void Flush() { ::GdiFlush(); }

}  // namespace gdicall
