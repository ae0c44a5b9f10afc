// The class library's wrappers over device contexts and drawing objects, over the gdi.h calls of
// either build (the layer's own hooks are in shared/gdi_classes.h).
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "gdi.h"
#include "shared/gdi_classes.h"

using namespace gdiclasses;

namespace {

// Wraps drawing handles in objects that own them: the Create calls pass their new handle to
// Attach, and the destructor deletes what is still held. FromHandle instead gives temporary
// wrappers, which only borrow their handle and stay in a table, so a handle keeps giving the same
// pointer until ForgetTemporaryWrappers drops it. The selecting and GetCurrent calls of CDC answer
// with such wrappers. Lookup and insertion in FromHandle happen under the layer's lock.
inline constexpr BYTE DEFAULT_CHARSET = 1;

// Temporary wrappers, by handle. Made after the object table, so they go before it; going, they
// let go of their handles instead of deleting them.
struct Temporaries {
    // Callers keep raw pointers to the wrappers; holding them by unique_ptr keeps those addresses
    // steady when the map grows.
    std::unordered_map<const void*, std::unique_ptr<CGdiObject>> objects;
    std::unordered_map<const void*, std::unique_ptr<CDC>> dcs;

    Temporaries() { MakeLayerState(); }
    ~Temporaries()
    {
        for (auto& [handle, wrapper] : objects)
            wrapper->m_hObject = nullptr;
        for (auto& [handle, wrapper] : dcs)
            wrapper->m_hDC = nullptr;
    }
};

// Built on the first call, so MakeLayerState has run before any wrapper enters the tables.
Temporaries& TheTemporaries()
{
    static Temporaries temporaries;
    return temporaries;
}

// a x b / c rounded half away from zero, as the system's MulDiv.
int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    // The product is taken in 64 bits so that it cannot overflow. Adding half the divisor to the
    // magnitude does the rounding, and the sign is put back last: -5 x 1 / 2 gives (5 + 1) / 2 =
    // 3, hence -3.
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t magnitude = (std::llabs(product) + std::llabs(static_cast<int64_t>(c)) / 2) /
                              std::llabs(static_cast<int64_t>(c));
    const bool negative = (product < 0) != (c < 0);
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// The cast is unchecked. It holds because FromHandle picks the class from the handle's own type,
// so T must match that type; null stays null.
template <class T>
T* Wrapper(HGDIOBJ object)
{
    return static_cast<T*>(CGdiObject::FromHandle(object));
}

}  // namespace

namespace gdiclasses {

// Pointers that FromHandle gave for this handle are dangling afterwards. No lock is taken here, so
// a call must not overlap a FromHandle on another thread.
void ForgetTemporaryWrappers(const void* handle)
{
    Temporaries& t = TheTemporaries();
    if (auto it = t.objects.find(handle); it != t.objects.end()) {
        // Cleared before the erase, or the wrapper's destructor would delete the handle itself.
        it->second->m_hObject = nullptr;
        t.objects.erase(it);
    }
    if (auto it = t.dcs.find(handle); it != t.dcs.end()) {
        it->second->m_hDC = nullptr;
        t.dcs.erase(it);
    }
}

}  // namespace gdiclasses

// ---- CGdiObject and its kinds ----

CGdiObject::~CGdiObject()
{
    if (m_hObject)
        ::DeleteObject(Detach());
}

// Refusing null is what turns a failed creation into FALSE in the Create calls. An object that
// already holds a handle keeps it.
BOOL CGdiObject::Attach(HGDIOBJ object)
{
    if (!object || m_hObject)
        return FALSE;
    m_hObject = object;
    return TRUE;
}

// Gives up ownership: the caller must now see to the handle, and the destructor does nothing.
HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ object = m_hObject;
    m_hObject = nullptr;
    return object;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // The handle is let go first because deleting it makes the layer drop its temporary wrappers,
    // and this object may be one of them. Nothing here touches the object after the call.
    return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int size, void* buffer) const { return ::GetObjectA(m_hObject, size, buffer); }

BOOL CGdiObject::CreateStockObject(int index) { return Attach(::GetStockObject(index)); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object)
{
    // Held to the end, so two threads asking for one handle cannot both add a wrapper.
    const LayerLock layerLock;
    if (!object)
        return nullptr;
    const UINT type = ::GetObjectType(object);
    // Type 0 means no valid object; device contexts have their own table and go through
    // CDC::FromHandle.
    if (type == 0 || type == OBJ_DC || type == OBJ_MEMDC)
        return nullptr;
    Temporaries& t = TheTemporaries();
    if (auto it = t.objects.find(object); it != t.objects.end())
        return it->second.get();
    std::unique_ptr<CGdiObject> wrapper;
    switch (type) {
    case OBJ_PEN:
        wrapper = std::make_unique<CPen>();
        break;
    case OBJ_BRUSH:
        wrapper = std::make_unique<CBrush>();
        break;
    case OBJ_FONT:
        wrapper = std::make_unique<CFont>();
        break;
    case OBJ_BITMAP:
        wrapper = std::make_unique<CBitmap>();
        break;
    case OBJ_REGION:
        wrapper = std::make_unique<CRgn>();
        break;
    // Other kinds still get a plain wrapper, which Wrapper must not cast to a specific class.
    default:
        wrapper = std::make_unique<CGdiObject>();
        break;
    }
    wrapper->m_hObject = object;
    CGdiObject* raw = wrapper.get();
    t.objects.emplace(object, std::move(wrapper));
    return raw;
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
BOOL CPen::CreatePenIndirect(const LOGPEN* description) { return Attach(::CreatePenIndirect(description)); }
CPen* CPen::FromHandle(HPEN pen) { return Wrapper<CPen>(pen); }

BOOL CBrush::CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
CBrush* CBrush::FromHandle(HBRUSH brush) { return Wrapper<CBrush>(brush); }

BOOL CFont::CreateFontIndirect(const LOGFONTA* description) { return Attach(::CreateFontIndirectA(description)); }

BOOL CFont::CreatePointFont(int pointSize, const char* faceName, CDC* dc)
{
    LOGFONTA log;
    log.lfCharSet = DEFAULT_CHARSET;
    // Still in tenths of a point here; CreatePointFontIndirect turns it into pixels.
    log.lfHeight = pointSize;
    if (faceName) {
        std::strncpy(log.lfFaceName, faceName, LF_FACESIZE - 1);
        // strncpy adds no zero when the name fills the room, so the last byte is set by hand.
        log.lfFaceName[LF_FACESIZE - 1] = 0;
    }
    return CreatePointFontIndirect(&log, dc);
}

// Takes lfHeight in tenths of a point and converts it in a copy, leaving the caller's description
// as it was.
BOOL CFont::CreatePointFontIndirect(const LOGFONTA* description, CDC* dc)
{
    if (!description)
        return FALSE;
    // Without a device context the screen's is borrowed for its resolution, and only that one is
    // released below.
    HDC hdc = dc ? dc->m_hDC : ::GetDC(nullptr);
    LOGFONTA log = *description;
    // Tenths of a point to pixels of the device.
    const int32_t pixels = MulDiv(::GetDeviceCaps(hdc, LOGPIXELSY), log.lfHeight, 720);
    // A negative height asks for the character height rather than the cell height. A size of 90 at
    // 96 dots per inch gives 96 x 90 / 720 = 12, so -12.
    log.lfHeight = -std::abs(pixels);
    if (!dc)
        ::ReleaseDC(nullptr, hdc);
    return CreateFontIndirect(&log);
}

CFont* CFont::FromHandle(HFONT font) { return Wrapper<CFont>(font); }

BOOL CBitmap::LoadBitmap(UINT resourceId)
{
    // The cast below keeps 16 bits, so without this check 65537 would load resource 1.
    if (resourceId > 0xFFFF) {
        ::SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return FALSE;
    }
    return Attach(::LoadBitmapResource(static_cast<uint16_t>(resourceId)));
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

int CBitmap::GetBitmap(BITMAP* description) const
{
    return ::GetObjectA(m_hObject, static_cast<int>(sizeof(BITMAP)), description);
}

CBitmap* CBitmap::FromHandle(HBITMAP bitmap) { return Wrapper<CBitmap>(bitmap); }

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    return Attach(::CreateRectRgn(left, top, right, bottom));
}

BOOL CRgn::CreateRectRgnIndirect(const RECT* rect) { return Attach(::CreateRectRgnIndirect(rect)); }

// The result replaces the region held here, so this object must already have one.
int CRgn::CombineRgn(CRgn* source1, CRgn* source2, int mode)
{
    return ::CombineRgn(*this, source1 ? static_cast<HRGN>(*source1) : nullptr,
                        source2 ? static_cast<HRGN>(*source2) : nullptr, mode);
}

BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
int CRgn::GetRgnBox(RECT* box) const { return ::GetRgnBox(*this, box); }
CRgn* CRgn::FromHandle(HRGN region) { return Wrapper<CRgn>(region); }

// ---- CDC ----

CDC::~CDC()
{
    if (m_hDC)
        ::DeleteDC(Detach());
}

BOOL CDC::Attach(HDC dc)
{
    if (!dc || m_hDC)
        return FALSE;
    m_hDC = dc;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = nullptr;
    return dc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

// The wrapper does not own dc: keep the pointer no longer than the handle lives.
CDC* CDC::FromHandle(HDC dc)
{
    const LayerLock layerLock;
    if (!dc || !IsDeviceContext(dc))
        return nullptr;
    Temporaries& t = TheTemporaries();
    if (auto it = t.dcs.find(dc); it != t.dcs.end())
        return it->second.get();
    auto wrapper = std::make_unique<CDC>();
    wrapper->m_hDC = dc;
    CDC* raw = wrapper.get();
    t.dcs.emplace(dc, std::move(wrapper));
    return raw;
}

// Answers the pen selected before, to be selected again when drawing is done. It comes as a
// temporary wrapper, even where the program has its own CPen for that handle.
CPen* CDC::SelectObject(CPen* pen)
{
    return Wrapper<CPen>(::SelectObject(m_hDC, pen ? pen->m_hObject : nullptr));
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    return Wrapper<CBrush>(::SelectObject(m_hDC, brush ? brush->m_hObject : nullptr));
}

CFont* CDC::SelectObject(CFont* font)
{
    return Wrapper<CFont>(::SelectObject(m_hDC, font ? font->m_hObject : nullptr));
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return Wrapper<CBitmap>(::SelectObject(m_hDC, bitmap ? bitmap->m_hObject : nullptr));
}

// Here the result's class follows the kind of the object that was selected before.
CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, object ? object->m_hObject : nullptr));
}

CGdiObject* CDC::SelectStockObject(int index)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}

CPen* CDC::GetCurrentPen() const { return Wrapper<CPen>(::GetCurrentObject(m_hDC, OBJ_PEN)); }
CBrush* CDC::GetCurrentBrush() const { return Wrapper<CBrush>(::GetCurrentObject(m_hDC, OBJ_BRUSH)); }
CFont* CDC::GetCurrentFont() const { return Wrapper<CFont>(::GetCurrentObject(m_hDC, OBJ_FONT)); }
CBitmap* CDC::GetCurrentBitmap() const { return Wrapper<CBitmap>(::GetCurrentObject(m_hDC, OBJ_BITMAP)); }

CPoint CDC::MoveTo(int x, int y)
{
    POINT previous;
    ::MoveToEx(m_hDC, x, y, &previous);
    return CPoint(previous.x, previous.y);
}

CPoint CDC::GetCurrentPosition() const
{
    POINT position;
    ::GetCurrentPositionEx(m_hDC, &position);
    return CPoint(position.x, position.y);
}

void CDC::FillRect(const RECT* rect, CBrush* brush)
{
    ::FillRect(m_hDC, rect, brush ? static_cast<HBRUSH>(*brush) : nullptr);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color)
{
    // As the class library does it: through the background colour, which stays set.
    ::SetBkColor(m_hDC, color);
    HBRUSH brush = ::CreateSolidBrush(color);
    // Without a brush nothing is filled, yet the background colour has already changed.
    if (brush) {
        ::FillRect(m_hDC, rect, brush);
        ::DeleteObject(brush);
    }
}

BOOL CDC::FillRgn(CRgn* region, CBrush* brush)
{
    return ::FillRgn(m_hDC, region ? static_cast<HRGN>(*region) : nullptr,
                     brush ? static_cast<HBRUSH>(*brush) : nullptr);
}

CSize CDC::GetTextExtent(const char* text, int count) const
{
    SIZE size;
    ::GetTextExtentPoint32A(m_hDC, text, count, &size);
    return CSize(size.cx, size.cy);
}

// A null source suits the raster operations that read none, such as BLACKNESS.
BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, DWORD rop)
{
    return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, sourceX, sourceY, rop);
}
