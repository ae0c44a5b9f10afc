#pragma once
// The device-context layer: device contexts, pens, brushes, fonts, bitmaps and regions, with the
// system's call names and the class library's wrappers (CDC, CPen, CBrush, CFont, CBitmap, CRgn).
// A Windows build implements this interface over the real system calls.
//
// The portable form draws into 32-bit in-memory surfaces. A surface pixel is one COLORREF
// (0x00BBGGRR); rows run top to bottom. A window's device context draws into the window's
// surface, a memory device context into the bitmap selected into it (at first a 1 x 1 stock
// bitmap, as the system does). Everything is clipped to the surface drawn into.
//
// Conventions the system has and this layer keeps:
// - Fills and outlines leave out the right column and the bottom row of their rectangle.
// - Lines leave out their last pixel; a pen of width 0 or 1 draws one-pixel lines (Bresenham;
//   where the ideal line passes exactly between two pixels the one nearer the start is taken).
// - Selecting an object answers the object it replaced; an object selected into a device
//   context cannot be deleted (DeleteObject answers FALSE and the object lives on).
// - Stock objects are never deleted and are not counted as live objects.
// - Fonts are the layer's own bitmap font scaled to the requested height; point fonts are made
//   at 96 dots per inch.
// - A failure answers FALSE / null / 0 and leaves an error code for GetLastError.
//
// Handles are checked: a stale or made-up handle is refused, never followed.
// Host thread only (one lock keeps the object table consistent should tests use threads).
#include <cstddef>
#include <cstdint>
#include <vector>

// ---- System types ------------------------------------------------------------------------------

using BOOL = int32_t;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using LONG = int32_t;
using COLORREF = uint32_t;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Opaque handles. Each kind is its own pointer type; all convert to HGDIOBJ as in the system.
struct HDC__;
struct HPEN__;
struct HBRUSH__;
struct HFONT__;
struct HBITMAP__;
struct HRGN__;
struct HPALETTE__;
struct HWND__;
using HDC = HDC__*;
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;
using HFONT = HFONT__*;
using HBITMAP = HBITMAP__*;
using HRGN = HRGN__*;
using HPALETTE = HPALETTE__*;
using HWND = HWND__*;
using HGDIOBJ = void*;

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

struct LOGPEN {
    UINT lopnStyle = 0;
    POINT lopnWidth;  // only x is used
    COLORREF lopnColor = 0;
};
static_assert(sizeof(LOGPEN) == 16);

struct LOGBRUSH {
    UINT lbStyle = 0;
    COLORREF lbColor = 0;
    uintptr_t lbHatch = 0;
};

inline constexpr int LF_FACESIZE = 32;

struct LOGFONTA {
    LONG lfHeight = 0;  // < 0: character height; > 0: cell height; 0: the default height
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;  // 700 and more is bold
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};
static_assert(sizeof(LOGFONTA) == 60);

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 0;
    WORD bmBitsPixel = 0;
    void* bmBits = nullptr;
};

struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue = 0;
    BYTE rgbGreen = 0;
    BYTE rgbRed = 0;
    BYTE rgbReserved = 0;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// ---- Constants ---------------------------------------------------------------------------------

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
inline constexpr UINT GDI_ERROR = 0xFFFFFFFFu;

// Object types (GetObjectType, GetCurrentObject, GdiLiveObjectCount).
inline constexpr UINT OBJ_PEN = 1;
inline constexpr UINT OBJ_BRUSH = 2;
inline constexpr UINT OBJ_DC = 3;
inline constexpr UINT OBJ_PAL = 5;
inline constexpr UINT OBJ_FONT = 6;
inline constexpr UINT OBJ_BITMAP = 7;
inline constexpr UINT OBJ_REGION = 8;
inline constexpr UINT OBJ_MEMDC = 10;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = NULL_BRUSH;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_PALETTE = 15;

// Pen and brush styles.
inline constexpr UINT PS_SOLID = 0;
inline constexpr UINT PS_NULL = 5;
inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;
inline constexpr UINT BS_HOLLOW = BS_NULL;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Text alignment (flags).
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_UPDATECP = 1;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;

// Font weights.
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;

// Region combination modes and results.
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;
inline constexpr int ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// Raster operations of BitBlt.
inline constexpr DWORD SRCCOPY = 0x00CC0020u;
inline constexpr DWORD PATCOPY = 0x00F00021u;
inline constexpr DWORD DSTINVERT = 0x00550009u;
inline constexpr DWORD BLACKNESS = 0x00000042u;
inline constexpr DWORD WHITENESS = 0x00FF0062u;

// Device capabilities.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// Device-independent bitmaps.
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD BI_RGB = 0;

// Error codes this layer leaves for GetLastError.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
inline constexpr DWORD ERROR_BUSY = 170;

constexpr COLORREF RGB(BYTE red, BYTE green, BYTE blue)
{
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) |
           (static_cast<COLORREF>(blue) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// ---- The thread's last error -------------------------------------------------------------------

DWORD GetLastError();
void SetLastError(DWORD error);

// ---- Device contexts ---------------------------------------------------------------------------

// A memory device context compatible with dc (null: with the screen), holding the 1 x 1 stock
// bitmap and the documented defaults: text colour black, background colour white, background
// mode opaque, text alignment top-left without update of the current position, current
// position (0, 0), stock black pen, white brush, system font.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// The device context of the window's client area (null window: the screen), with the same
// defaults; give it back with ReleaseDC.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HWND GetDesktopWindow();

int GetDeviceCaps(HDC dc, int index);
UINT GetObjectType(HGDIOBJ object);

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);  // pens, brushes, fonts, bitmaps (memory DCs)
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
HGDIOBJ GetStockObject(int index);
BOOL DeleteObject(HGDIOBJ object);
// Copies the object's description (LOGPEN, LOGBRUSH, LOGFONTA, BITMAP) into buffer, at most
// size bytes; answers the bytes copied, or the size needed when buffer is null; 0 on failure.
int GetObjectA(HGDIOBJ object, int size, void* buffer);

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL GetCurrentPositionEx(HDC dc, POINT* position);

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);

// ---- Pens and brushes --------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* description);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* description);  // solid and null brushes

// ---- Drawing -----------------------------------------------------------------------------------

COLORREF GetPixel(HDC dc, int x, int y);  // CLR_INVALID outside the surface
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
// A line with the current pen from the current position to (x, y), leaving out (x, y) itself;
// the current position becomes (x, y).
BOOL LineTo(HDC dc, int x, int y);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Outlined with the current pen, inside filled with the current brush.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ovalWidth, int ovalHeight);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// A block of width x height from (sourceX, sourceY) of source to (x, y) of dc. The copy is
// clipped to both surfaces: pixels whose source lies outside the source surface are left as they
// are. BLACKNESS, WHITENESS, DSTINVERT and PATCOPY take no source (it may be null).
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);

// ---- Regions -----------------------------------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// destination = source1 (op) source2 (source2 unused for RGN_COPY); answers the region's kind.
int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
int GetRgnBox(HRGN region, RECT* box);
BOOL PtInRegion(HRGN region, int x, int y);

// ---- Text --------------------------------------------------------------------------------------

HFONT CreateFontIndirectA(const LOGFONTA* description);
// Draws count characters with the selected font at (x, y), or at the current position with
// TA_UPDATECP (which then advances by the text's width); opaque background mode fills the text's
// cell with the background colour first.
BOOL TextOutA(HDC dc, int x, int y, const char* text, int count);
BOOL GetTextExtentPointA(HDC dc, const char* text, int count, SIZE* size);
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size);

// ---- Bitmaps -----------------------------------------------------------------------------------

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Bitmap resource id of the module as a bitmap of the screen's depth (32 bits), or null
// (ERROR_RESOURCE_NAME_NOT_FOUND) when the module has none.
HBITMAP LoadBitmapResource(uint16_t id);
// Rows of the bitmap as a device-independent bitmap. biBitCount 0 asks for the bitmap's
// description only. Otherwise the header is completed (biSizeImage; biClrUsed stays as given) and,
// with bits, the rows are copied: 24 and 32 bits as blue, green, red (, 0); 1, 4 and 8 bits as
// indexes of the nearest colour of the table written after the header (2^bits entries: black and
// white; the 16 standard colours; those, a 6 x 6 x 6 cube and 24 greys). Answers the rows copied.
// The bitmap must not be selected into a device context other than dc.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startRow, UINT rowCount, void* bits, BITMAPINFO* info, UINT usage);

// ---- Stand-in surfaces, and what tests see -----------------------------------------------------

// A window whose client area is a width x height surface filled with white. The host owns it.
HWND CreateSurfaceWindow(int width, int height);
BOOL DestroySurfaceWindow(HWND window);

// The pixels of a surface as copied at the time of the call.
struct SurfacePixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<COLORREF> pixels;  // top row first
    // CLR_INVALID outside.
    COLORREF At(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return CLR_INVALID;
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// The surface a device context draws into (a window's, or a memory DC's selected bitmap), a
// window's client area, or a bitmap. Empty (0 x 0) for an invalid handle.
SurfacePixels ReadSurface(HDC dc);
SurfacePixels ReadSurface(HWND window);
SurfacePixels ReadSurface(HBITMAP bitmap);

// Objects made and not yet deleted (stock objects excluded): type OBJ_PEN, OBJ_BRUSH, OBJ_FONT,
// OBJ_BITMAP, OBJ_REGION, OBJ_DC (window and memory device contexts together), OBJ_PAL;
// 0 counts them all. Windows are not counted.
int GdiLiveObjectCount(UINT type);

// Test hook: after `successes` more successful creations of objects of the type (OBJ_PEN,
// OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_REGION, OBJ_DC; 0 any), every further creation of it
// fails (ERROR_NOT_ENOUGH_MEMORY), until GdiResetFailures.
void GdiFailCreations(UINT type, int successes);
void GdiResetFailures();

// ---- The class library's wrappers --------------------------------------------------------------

struct CPoint : POINT {
    CPoint() = default;
    CPoint(LONG px, LONG py) { x = px, y = py; }
};

struct CSize : SIZE {
    CSize() = default;
    CSize(LONG w, LONG h) { cx = w, cy = h; }
};

class CDC;

// A drawing object owned by its wrapper: the destructor deletes it.
class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = nullptr;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    // Deletes the object and empties the wrapper; FALSE when empty or the delete failed.
    BOOL DeleteObject();
    int GetObject(int size, void* buffer) const;
    BOOL CreateStockObject(int index);
    // A temporary wrapper of the matching class (CPen for a pen, ...) that does not own the object;
    // it lasts until the object is deleted. Null for a null handle.
    static CGdiObject* FromHandle(HGDIOBJ object);
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    BOOL CreatePen(int style, int width, COLORREF color);
    BOOL CreatePenIndirect(const LOGPEN* description);
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    static CPen* FromHandle(HPEN pen);
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    static CBrush* FromHandle(HBRUSH brush);
};

class CFont : public CGdiObject {
public:
    CFont() = default;
    BOOL CreateFontIndirect(const LOGFONTA* description);
    // A font of pointSize tenths of a point in the face (null: no face name), for the device
    // context dc (null: the screen): lfHeight = -round(pointSize x LOGPIXELSY / 720).
    BOOL CreatePointFont(int pointSize, const char* faceName, CDC* dc = nullptr);
    BOOL CreatePointFontIndirect(const LOGFONTA* description, CDC* dc = nullptr);
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    static CFont* FromHandle(HFONT font);
};

class CBitmap : public CGdiObject {
public:
    CBitmap() = default;
    // Bitmap resource id of the module (the current resource handle).
    BOOL LoadBitmap(UINT resourceId);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    int GetBitmap(BITMAP* description) const;
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    static CBitmap* FromHandle(HBITMAP bitmap);
};

class CRgn : public CGdiObject {
public:
    CRgn() = default;
    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(const RECT* rect);
    int CombineRgn(CRgn* source1, CRgn* source2, int mode);
    BOOL PtInRegion(int x, int y) const;
    int GetRgnBox(RECT* box) const;
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
    static CRgn* FromHandle(HRGN region);
};

// A device context. A CDC deletes the device context it holds when it goes (Detach keeps it);
// the temporary ones from FromHandle never delete theirs.
class CDC {
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    BOOL Attach(HDC dc);
    HDC Detach();
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    // A temporary CDC for the handle that deletes nothing and lasts until the device context is
    // deleted or released. Null for a null or invalid handle.
    static CDC* FromHandle(HDC dc);

    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectObject(CGdiObject* object);
    CGdiObject* SelectStockObject(int index);
    CPen* GetCurrentPen() const;
    CBrush* GetCurrentBrush() const;
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;

    COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
    UINT GetTextAlign() const { return ::GetTextAlign(m_hDC); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    CPoint MoveTo(int x, int y);
    CPoint GetCurrentPosition() const;
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL Rectangle(int left, int top, int right, int bottom) { return ::Rectangle(m_hDC, left, top, right, bottom); }
    BOOL Rectangle(const RECT* r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL RoundRect(const RECT* r, CPoint oval)
    {
        return ::RoundRect(m_hDC, r->left, r->top, r->right, r->bottom, oval.x, oval.y);
    }
    BOOL Ellipse(const RECT* r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
    void FillRect(const RECT* rect, CBrush* brush);
    void FillSolidRect(const RECT* rect, COLORREF color);
    BOOL FillRgn(CRgn* region, CBrush* brush);
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF SetPixel(int x, int y, COLORREF color) { return ::SetPixel(m_hDC, x, y, color); }
    BOOL TextOut(int x, int y, const char* text, int count) { return ::TextOutA(m_hDC, x, y, text, count); }
    CSize GetTextExtent(const char* text, int count) const;
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, DWORD rop);
};
