#pragma once
// Inside the portable device-context layer: the object table and the objects behind the handles.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "gdi.h"
#include "shared/gdi_classes.h"

namespace gdi {

// Windows are objects of the table too, but are not drawing objects and are never counted.
inline constexpr UINT kWindowType = 0x1000;

struct Surface {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<COLORREF> pixels;  // top row first

    void Resize(int32_t w, int32_t h, COLORREF fill);
    bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    COLORREF* Row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
    const COLORREF* Row(int32_t y) const
    {
        return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    }
    void Plot(int32_t x, int32_t y, COLORREF c)
    {
        if (Contains(x, y))
            Row(y)[x] = c;
    }
    // Fills x0 <= x < x1 of row y, clipped.
    void Span(int32_t y, int64_t x0, int64_t x1, COLORREF c);
    // Fills the rectangle left <= x < right, top <= y < bottom, clipped.
    void Fill(int64_t left, int64_t top, int64_t right, int64_t bottom, COLORREF c);
};

struct Object {
    explicit Object(UINT t) : type(t) {}
    virtual ~Object() = default;
    UINT type;
    bool stock = false;
    int selections = 0;  // device contexts it is selected into
};

struct Pen : Object {
    Pen() : Object(OBJ_PEN) {}
    LOGPEN log;
};

struct Brush : Object {
    Brush() : Object(OBJ_BRUSH) {}
    LOGBRUSH log;
};

struct Font : Object {
    Font() : Object(OBJ_FONT) {}
    LOGFONTA log;
};

struct Bitmap : Object {
    Bitmap() : Object(OBJ_BITMAP) {}
    Surface surface;
    WORD planes = 1;
    WORD bitsPixel = 32;
};

struct Region : Object {
    Region() : Object(OBJ_REGION) {}
    std::vector<RECT> rects;  // disjoint and non-empty
};

struct Palette : Object {
    Palette() : Object(OBJ_PAL) {}
    WORD entries = 20;
};

struct Window : Object {
    Window() : Object(kWindowType) {}
    Surface surface;
};

struct DC : Object {
    explicit DC(bool memoryDC) : Object(memoryDC ? OBJ_MEMDC : OBJ_DC) {}
    Window* window = nullptr;   // window DCs: the window drawn into (null once it is gone)
    HWND windowHandle = nullptr;
    Bitmap* bitmap = nullptr;   // memory DCs: the selected bitmap
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    Palette* palette = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF backColor = RGB(255, 255, 255);
    int backMode = OPAQUE;
    UINT textAlign = TA_TOP | TA_LEFT | TA_NOUPDATECP;
    POINT position;

    Surface* Target()
    {
        if (type == OBJ_MEMDC)
            return bitmap ? &bitmap->surface : nullptr;
        return window ? &window->surface : nullptr;
    }
};

// The font's cell and how glyph pixels map into it.
struct FontMetrics {
    int32_t height = 16;   // cell height
    int32_t ascent = 12;   // rows above the baseline
    int32_t advance = 9;   // cell width of one character
    bool bold = false;
    bool italic = false;
};
FontMetrics MetricsOf(const LOGFONTA& log);

class Table {
public:
    std::recursive_mutex lock;

    // Adds a made object (counted unless stock); answers it.
    template <class T>
    T* Add(std::unique_ptr<T> object)
    {
        T* raw = object.get();
        Object* base = raw;
        if (!base->stock)
            ++live_[base->type];
        objects_.emplace(static_cast<const void*>(base), std::move(object));
        return raw;
    }
    Object* Find(const void* handle) const
    {
        if (!handle)
            return nullptr;
        auto it = objects_.find(handle);
        return it == objects_.end() ? nullptr : it->second.get();
    }
    template <class T>
    T* FindAs(const void* handle, UINT type) const
    {
        Object* o = Find(handle);
        return o && o->type == type ? static_cast<T*>(o) : nullptr;
    }
    DC* FindDC(const void* handle) const
    {
        Object* o = Find(handle);
        return o && (o->type == OBJ_DC || o->type == OBJ_MEMDC) ? static_cast<DC*>(o) : nullptr;
    }
    void Remove(Object* object);
    int Live(UINT type) const;
    std::vector<DC*> DCs() const;

    // Creation failures injected by tests.
    bool MayCreate(UINT type);
    void FailCreations(UINT type, int successes)
    {
        failOn_ = true;
        failType_ = type;
        failRemaining_ = successes;
    }
    void ResetFailures() { failOn_ = false; }

private:
    std::unordered_map<const void*, std::unique_ptr<Object>> objects_;
    std::unordered_map<UINT, int> live_;
    bool failOn_ = false;
    UINT failType_ = 0;
    int failRemaining_ = 0;
};

// The one table, made on first use and freed when the program ends or the module is unloaded.
Table& TheTable();

// Handles of objects.
inline void* HandleOf(Object* o) { return static_cast<void*>(o); }
template <class H>
H HandleAs(Object* o)
{
    return reinterpret_cast<H>(HandleOf(o));
}

void SetError(DWORD error);
// Drops the class library's temporary wrappers of a handle that goes.
using gdiclasses::ForgetTemporaryWrappers;

}  // namespace gdi

// Holds the table's lock for the rest of the scope; every entry point of the layer takes it.
#define GDI_LOCK std::lock_guard<std::recursive_mutex> gdiGuard(::gdi::TheTable().lock)
