// The device-context layer over the system's calls (gdi_calls.h), with the stand-in surfaces and
// the object counts and failures that tests use.
#include "gdi.h"

#include <map>
#include <mutex>
#include <unordered_map>

#include "win32/gdi_calls.h"
#include "win32/gdi_objects.h"

static_assert(sizeof(POINT) == 8 && sizeof(SIZE) == 8 && sizeof(RECT) == 16);
// These structures cross into gdicall as untyped pointers and are cast there to the system's
// types, so the sizes must agree on both sides. The same checks stand in gdi_calls.cpp.
static_assert(sizeof(LOGPEN) == 16 && sizeof(LOGBRUSH) == 12 && sizeof(LOGFONTA) == 60);
static_assert(sizeof(BITMAP) == 24 && sizeof(BITMAPINFOHEADER) == 40);

namespace {

// Recursive because locked code calls back into functions that lock again: ReadSurface for a
// bitmap holds it while ReadSurface for a window calls FindSurface.
std::recursive_mutex gMutex;
// Objects and device contexts made through this layer and not yet deleted, with their type.
std::unordered_map<const void*, UINT> gMade;
// Type 0 makes the failure setting apply to every object type.
UINT gFailType = 0;
int gFailAfter = -1;  // successes left before creations of gFailType fail; -1: never

// A white surface that a stand-in window shows: a 32-bit bitmap selected into its own context.
struct Surface {
    void* dc = nullptr;
    void* bitmap = nullptr;
    // The bitmap the context held at first, kept so that it can be selected back before the
    // surface's own bitmap is deleted.
    void* previous = nullptr;
    // This memory belongs to the bitmap and goes away with it; it is not freed separately.
    uint32_t* pixels = nullptr;  // top row first, blue, green, red, 0
    int width = 0;
    int height = 0;
};
// The key is the surface's own address, which also serves as its window handle.
std::map<const void*, Surface*> gSurfaces;

// Decides whether a creation must fail, and uses up one allowed success when it need not. After
// GdiFailCreations(OBJ_PEN, 2), two pens take the counter from 2 to 0, and the third and later
// ones fail until GdiResetFailures. Other types neither fail nor count.
bool CreationFails(UINT type)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    if (gFailAfter < 0 || (gFailType != 0 && gFailType != type))
        return false;
    if (gFailAfter == 0) {
        gdicall::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return true;
    }
    --gFailAfter;
    return false;
}

template <class H>
H Made(UINT type, void* handle)
{
    // A null handle from the system is passed on unregistered, so failed creations never add to
    // the live count.
    if (handle != nullptr) {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        gMade[handle] = type;
    }
    return static_cast<H>(handle);
}

// Drops the handle from the count and its temporary wrappers under one lock. The system may reuse
// a handle's value after deletion, so neither record may outlive the object. Erasing an
// unregistered handle does nothing.
void Forget(const void* handle)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gMade.erase(handle);
    gdiwin::ForgetTemporaryWrappers(handle);
}

Surface* FindSurface(const void* window)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    const auto found = gSurfaces.find(window);
    return found == gSurfaces.end() ? nullptr : found->second;
}

SurfacePixels ReadPixels(const uint32_t* pixels, int width, int height)
{
    SurfacePixels surface;
    surface.width = width;
    surface.height = height;
    surface.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < surface.pixels.size(); ++i) {
        const uint32_t v = pixels[i];  // 0x00RRGGBB
        // Swaps red and blue to get the COLORREF order: 0x00112233 becomes 0x00332211, with the
        // green byte left in place.
        surface.pixels[i] = ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
    }
    return surface;
}

}  // namespace

// Gives outside code the same mutex that guards the tables here. Its holder may still call this
// layer on the same thread, and each Lock needs its Unlock.
void gdiwin::Lock() { gMutex.lock(); }
void gdiwin::Unlock() { gMutex.unlock(); }

DWORD GetLastError() { return gdicall::GetLastError(); }
void SetLastError(DWORD error) { gdicall::SetLastError(error); }

// ---- Device contexts ----

HDC CreateCompatibleDC(HDC dc)
{
    // Asked before the system call, so a failure set by a test creates nothing that would need
    // cleaning up.
    if (CreationFails(OBJ_DC))
        return nullptr;
    return Made<HDC>(OBJ_DC, gdicall::CreateCompatibleDC(dc));
}

BOOL DeleteDC(HDC dc)
{
    // The record is dropped only after the system agrees; a context that could not be deleted
    // stays in the live count.
    if (!gdicall::DeleteDC(dc))
        return FALSE;
    Forget(dc);
    return TRUE;
}

HDC GetDC(HWND window)
{
    if (Surface* surface = FindSurface(window))
        return Made<HDC>(OBJ_DC, surface->dc);
    if (CreationFails(OBJ_DC))
        return nullptr;
    return Made<HDC>(OBJ_DC, gdicall::GetDC(window));
}

int ReleaseDC(HWND window, HDC dc)
{
    if (Surface* surface = FindSurface(window)) {
        // A context that belongs to another window is refused, and the count stays as it was.
        if (surface->dc != dc)
            return 0;
        // Only the record goes. The context itself lives on with its drawing state until
        // DestroySurfaceWindow.
        Forget(dc);
        return 1;
    }
    if (!gdicall::ReleaseDC(window, dc))
        return 0;
    Forget(dc);
    return 1;
}

HWND GetDesktopWindow() { return static_cast<HWND>(gdicall::GetDesktopWindow()); }
int GetDeviceCaps(HDC dc, int index) { return gdicall::GetDeviceCaps(dc, index); }
UINT GetObjectType(HGDIOBJ object) { return gdicall::GetObjectType(object); }
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) { return gdicall::SelectObject(dc, object); }
HGDIOBJ GetCurrentObject(HDC dc, UINT type) { return gdicall::GetCurrentObject(dc, type); }
HGDIOBJ GetStockObject(int index) { return gdicall::GetStockObject(index); }

BOOL DeleteObject(HGDIOBJ object)
{
    if (!gdicall::DeleteObject(object))
        return FALSE;
    Forget(object);
    return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, void* buffer) { return gdicall::GetObjectA(object, size, buffer); }

COLORREF SetTextColor(HDC dc, COLORREF color) { return gdicall::SetTextColor(dc, color); }
COLORREF GetTextColor(HDC dc) { return gdicall::GetTextColor(dc); }
COLORREF SetBkColor(HDC dc, COLORREF color) { return gdicall::SetBkColor(dc, color); }
COLORREF GetBkColor(HDC dc) { return gdicall::GetBkColor(dc); }
int SetBkMode(HDC dc, int mode) { return gdicall::SetBkMode(dc, mode); }
int GetBkMode(HDC dc) { return gdicall::GetBkMode(dc); }
UINT SetTextAlign(HDC dc, UINT align) { return gdicall::SetTextAlign(dc, align); }
UINT GetTextAlign(HDC dc) { return gdicall::GetTextAlign(dc); }
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) { return gdicall::MoveToEx(dc, x, y, previous); }
BOOL GetCurrentPositionEx(HDC dc, POINT* position) { return gdicall::GetCurrentPositionEx(dc, position); }
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground)
{
    return static_cast<HPALETTE>(gdicall::SelectPalette(dc, palette, forceBackground));
}
UINT RealizePalette(HDC dc) { return gdicall::RealizePalette(dc); }

// ---- Pens and brushes ----

HPEN CreatePen(int style, int width, COLORREF color)
{
    if (CreationFails(OBJ_PEN))
        return nullptr;
    return Made<HPEN>(OBJ_PEN, gdicall::CreatePen(style, width, color));
}

HPEN CreatePenIndirect(const LOGPEN* description)
{
    // The null test comes first and short-circuits, so a call without a description does not use
    // up an allowed success. The other creators that take a pointer keep this order.
    if (description == nullptr || CreationFails(OBJ_PEN))
        return nullptr;
    return Made<HPEN>(OBJ_PEN, gdicall::CreatePenIndirect(description));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    if (CreationFails(OBJ_BRUSH))
        return nullptr;
    return Made<HBRUSH>(OBJ_BRUSH, gdicall::CreateSolidBrush(color));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* description)
{
    if (description == nullptr || CreationFails(OBJ_BRUSH))
        return nullptr;
    return Made<HBRUSH>(OBJ_BRUSH, gdicall::CreateBrushIndirect(description));
}

// ---- Drawing ----

COLORREF GetPixel(HDC dc, int x, int y) { return gdicall::GetPixel(dc, x, y); }
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) { return gdicall::SetPixel(dc, x, y, color); }
BOOL LineTo(HDC dc, int x, int y) { return gdicall::LineTo(dc, x, y); }
// A null rectangle returns 0, the failure result, without reaching the system.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) { return rect != nullptr ? gdicall::FillRect(dc, rect, brush) : 0; }
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) { return gdicall::Rectangle(dc, left, top, right, bottom); }
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ovalWidth, int ovalHeight)
{
    return gdicall::RoundRect(dc, left, top, right, bottom, ovalWidth, ovalHeight);
}
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) { return gdicall::Ellipse(dc, left, top, right, bottom); }
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop)
{
    return gdicall::BitBlt(dc, x, y, width, height, source, sourceX, sourceY, rop);
}

// ---- Regions ----

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    if (CreationFails(OBJ_REGION))
        return nullptr;
    return Made<HRGN>(OBJ_REGION, gdicall::CreateRectRgn(left, top, right, bottom));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    if (rect == nullptr || CreationFails(OBJ_REGION))
        return nullptr;
    return Made<HRGN>(OBJ_REGION, gdicall::CreateRectRgnIndirect(rect));
}

int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode)
{
    return gdicall::CombineRgn(destination, source1, source2, mode);
}
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) { return gdicall::FillRgn(dc, region, brush); }
int GetRgnBox(HRGN region, RECT* box) { return box != nullptr ? gdicall::GetRgnBox(region, box) : 0; }
BOOL PtInRegion(HRGN region, int x, int y) { return gdicall::PtInRegion(region, x, y); }

// ---- Text ----

HFONT CreateFontIndirectA(const LOGFONTA* description)
{
    if (description == nullptr || CreationFails(OBJ_FONT))
        return nullptr;
    return Made<HFONT>(OBJ_FONT, gdicall::CreateFontIndirectA(description));
}

BOOL TextOutA(HDC dc, int x, int y, const char* text, int count) { return gdicall::TextOutA(dc, x, y, text, count); }
BOOL GetTextExtentPointA(HDC dc, const char* text, int count, SIZE* size)
{
    // Without a place for the result the call fails here; the text is not measured.
    return size != nullptr && gdicall::GetTextExtentPointA(dc, text, count, size);
}
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size)
{
    return size != nullptr && gdicall::GetTextExtentPoint32A(dc, text, count, size);
}

// ---- Bitmaps ----

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (CreationFails(OBJ_BITMAP))
        return nullptr;
    return Made<HBITMAP>(OBJ_BITMAP, gdicall::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    if (CreationFails(OBJ_BITMAP))
        return nullptr;
    return Made<HBITMAP>(OBJ_BITMAP, gdicall::CreateCompatibleBitmap(dc, width, height));
}

HBITMAP LoadBitmapResource(uint16_t id)
{
    if (CreationFails(OBJ_BITMAP))
        return nullptr;
    void* bitmap = gdicall::LoadModuleBitmap(id);
    // Sets a definite error code for a bitmap that did not load, whatever the system left behind.
    // Made then passes the null through.
    if (bitmap == nullptr)
        gdicall::SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return Made<HBITMAP>(OBJ_BITMAP, bitmap);
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT startRow, UINT rowCount, void* bits, BITMAPINFO* info, UINT usage)
{
    return gdicall::GetDIBits(dc, bitmap, startRow, rowCount, bits, info, usage);
}

// ---- Stand-in surfaces ----

HWND CreateSurfaceWindow(int width, int height)
{
    // Both sizes must be positive, because a negated height and a pixel count are derived from
    // them later.
    if (width <= 0 || height <= 0)
        return nullptr;
    auto* surface = new Surface;
    // The bitmap and context come straight from gdicall, so they escape both the failure setting
    // and the live count. A surface adds to the count only while GetDC has handed out its context.
    surface->bitmap = gdicall::CreateTopDownDib(width, height, &surface->pixels);
    surface->dc = gdicall::CreateCompatibleDC(nullptr);
    // Either creation may have failed alone, so each handle is tested before it is released.
    if (surface->bitmap == nullptr || surface->dc == nullptr) {
        if (surface->bitmap != nullptr)
            gdicall::DeleteObject(surface->bitmap);
        if (surface->dc != nullptr)
            gdicall::DeleteDC(surface->dc);
        delete surface;
        return nullptr;
    }
    surface->width = width;
    surface->height = height;
    for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i)
        surface->pixels[i] = 0x00FFFFFFu;
    surface->previous = gdicall::SelectObject(surface->dc, surface->bitmap);
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    // Registered last, when the surface is white and its bitmap selected, so a lookup cannot find
    // a half-built one.
    gSurfaces[surface] = surface;
    return reinterpret_cast<HWND>(surface);
}

BOOL DestroySurfaceWindow(HWND window)
{
    Surface* surface = FindSurface(window);
    if (surface == nullptr)
        return FALSE;
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        // Unregistered before anything is freed, so later lookups no longer find it.
        gSurfaces.erase(window);
        // The context may still be counted if GetDC was not matched by ReleaseDC.
        gMade.erase(surface->dc);
    }
    // The order matters: a bitmap cannot properly be deleted while it is selected, so the old one
    // goes back first, then the bitmap and the context are deleted.
    gdicall::SelectObject(surface->dc, surface->previous);
    gdicall::DeleteObject(surface->bitmap);
    gdicall::DeleteDC(surface->dc);
    delete surface;
    return TRUE;
}

SurfacePixels ReadSurface(HWND window)
{
    Surface* surface = FindSurface(window);
    if (surface == nullptr)
        return {};
    // The system may batch drawing calls; without the flush, the pixel memory could lack the
    // latest ones.
    gdicall::Flush();
    return ReadPixels(surface->pixels, surface->width, surface->height);
}

SurfacePixels ReadSurface(HBITMAP bitmap)
{
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        for (const auto& [window, surface] : gSurfaces) {
            // A surface's pixels are already in reachable memory, so they are read directly and
            // need no copy through GetDIBits.
            if (surface->bitmap == bitmap)
                return ReadSurface(static_cast<HWND>(const_cast<void*>(window)));
        }
    }
    BITMAP description;
    if (bitmap == nullptr || gdicall::GetObjectA(bitmap, sizeof(description), &description) == 0 ||
        description.bmWidth <= 0 || description.bmHeight <= 0)
        return {};
    BITMAPINFO info;
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = description.bmWidth;
    info.bmiHeader.biHeight = -description.bmHeight;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // At 32 bits a pixel the rows need no padding, so width times height values hold the whole
    // picture.
    std::vector<uint32_t> pixels(static_cast<size_t>(description.bmWidth) * static_cast<size_t>(description.bmHeight));
    void* dc = gdicall::CreateCompatibleDC(nullptr);
    const int rows = gdicall::GetDIBits(dc, bitmap, 0, static_cast<uint32_t>(description.bmHeight), pixels.data(), &info,
                                        DIB_RGB_COLORS);
    gdicall::DeleteDC(dc);
    // No rows copied means the buffer holds nothing useful, so the caller gets an empty result.
    if (rows <= 0)
        return {};
    return ReadPixels(pixels.data(), description.bmWidth, description.bmHeight);
}

SurfacePixels ReadSurface(HDC dc)
{
    {
        std::lock_guard<std::recursive_mutex> lock(gMutex);
        for (const auto& [window, surface] : gSurfaces) {
            if (surface->dc == dc)
                return ReadSurface(static_cast<HWND>(const_cast<void*>(window)));
        }
    }
    // For a context that is not a surface's, the bitmap now selected into it is read instead.
    return ReadSurface(static_cast<HBITMAP>(gdicall::GetCurrentObject(dc, OBJ_BITMAP)));
}

// Counts registered handles of one type, or all of them for type 0. With two pens and a brush
// alive, OBJ_PEN gives 2 and 0 gives 3.
int GdiLiveObjectCount(UINT type)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    int count = 0;
    for (const auto& [handle, made] : gMade) {
        if (type == 0 || made == type)
            ++count;
    }
    return count;
}

void GdiFailCreations(UINT type, int successes)
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gFailType = type;
    // A negative count is raised to 0, which fails at once, because a negative gFailAfter would
    // switch failures off.
    gFailAfter = successes < 0 ? 0 : successes;
}

void GdiResetFailures()
{
    std::lock_guard<std::recursive_mutex> lock(gMutex);
    gFailType = 0;
    gFailAfter = -1;
}
