// Device contexts, the object table, selection and the context's state.
#include "gdi.h"

#include <algorithm>
#include <cstring>

#include "portable/gdi_state.h"

namespace gdi {

namespace {

// Each thread has its own value, so a failure on one thread cannot overwrite what another is about
// to read with GetLastError.
thread_local DWORD lastError = ERROR_SUCCESS;

// The desktop: the screen's surface, which screen device contexts draw into.
constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;

// Pointers to the shared objects. objects is indexed by the stock constants, and an index for
// which nothing is made stays null, which GetStockObject turns into an error.
struct Stock {
    Object* objects[DEFAULT_PALETTE + 1] = {};
    Bitmap* monoBitmap = nullptr;  // what a new memory device context holds
    Window* desktop = nullptr;
};

// Builds the stock set on the first call and answers the same set afterwards, so table matters
// only that first time. Each object gets its stock flag before it is handed to the table;
// Table::Remove, DeleteObject and DestroySurfaceWindow test that flag later.
Stock& MakeStock(Table& table)
{
    // The objects belong to the table; this only points at them.
    static Stock* stock = [&table] {
        static Stock made;
        Stock* s = &made;
        auto brush = [&](int index, UINT style, COLORREF color) {
            auto b = std::make_unique<Brush>();
            b->stock = true;
            b->log.lbStyle = style;
            b->log.lbColor = color;
            s->objects[index] = table.Add(std::move(b));
        };
        auto pen = [&](int index, UINT style, COLORREF color) {
            auto p = std::make_unique<Pen>();
            p->stock = true;
            p->log.lopnStyle = style;
            p->log.lopnWidth.x = 0;
            p->log.lopnColor = color;
            s->objects[index] = table.Add(std::move(p));
        };
        brush(WHITE_BRUSH, BS_SOLID, RGB(255, 255, 255));
        brush(LTGRAY_BRUSH, BS_SOLID, RGB(192, 192, 192));
        brush(GRAY_BRUSH, BS_SOLID, RGB(128, 128, 128));
        brush(DKGRAY_BRUSH, BS_SOLID, RGB(64, 64, 64));
        brush(BLACK_BRUSH, BS_SOLID, RGB(0, 0, 0));
        brush(NULL_BRUSH, BS_NULL, 0);
        pen(WHITE_PEN, PS_SOLID, RGB(255, 255, 255));
        pen(BLACK_PEN, PS_SOLID, RGB(0, 0, 0));
        pen(NULL_PEN, PS_NULL, 0);
        auto font = std::make_unique<Font>();
        font->stock = true;
        font->log.lfHeight = 16;
        font->log.lfWeight = FW_BOLD;
        std::strcpy(font->log.lfFaceName, "System");
        s->objects[SYSTEM_FONT] = table.Add(std::move(font));
        auto palette = std::make_unique<Palette>();
        palette->stock = true;
        s->objects[DEFAULT_PALETTE] = table.Add(std::move(palette));
        auto mono = std::make_unique<Bitmap>();
        mono->stock = true;
        // The depth is only a recorded property. The surface still stores one COLORREF per pixel,
        // as it does for the other bitmaps.
        mono->bitsPixel = 1;
        mono->surface.Resize(1, 1, RGB(0, 0, 0));
        s->monoBitmap = table.Add(std::move(mono));
        auto desktop = std::make_unique<Window>();
        desktop->stock = true;
        desktop->surface.Resize(kScreenWidth, kScreenHeight, RGB(255, 255, 255));
        s->desktop = table.Add(std::move(desktop));
        return s;
    }();
    return *stock;
}

Stock& TheStock() { return MakeStock(TheTable()); }

// Moves one selection count from the old object to the new one; either may be null. DeleteObject
// and the bitmap rules rely on these counts, so a slot should change only through here. Choosing
// the object already in the slot lowers and raises its count, which ends where it began.
void Select(Object*& slot, Object* next)
{
    if (slot)
        --slot->selections;
    slot = next;
    if (slot)
        ++slot->selections;
}

// A Pen*& cannot bind to the Object*& that Select takes, so the slot passes through a base pointer
// and the typed slot is written afterwards.
template <class T>
void SelectTyped(T*& slot, T* next)
{
    Object* base = slot;
    Select(base, next);
    slot = next;
}

// Makes a context with the default pen, brush, font and palette selected, so those slots are
// filled from the start. Just a memory context also gets a bitmap, the shared 1 x 1 one; a window
// context draws into its window's surface instead.
DC* NewDC(bool memory)
{
    Table& t = TheTable();
    Stock& s = TheStock();
    // Memory contexts are asked for as OBJ_DC too, so a failure set up for OBJ_DC stops both
    // kinds.
    if (!t.MayCreate(OBJ_DC)) {
        SetError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    DC* dc = t.Add(std::make_unique<DC>(memory));
    SelectTyped(dc->pen, static_cast<Pen*>(s.objects[BLACK_PEN]));
    SelectTyped(dc->brush, static_cast<Brush*>(s.objects[WHITE_BRUSH]));
    SelectTyped(dc->font, static_cast<Font*>(s.objects[SYSTEM_FONT]));
    SelectTyped(dc->palette, static_cast<Palette*>(s.objects[DEFAULT_PALETTE]));
    if (memory)
        SelectTyped(dc->bitmap, s.monoBitmap);
    return dc;
}

// Empties all slots before the context goes, which gives back the selection counts. Without that,
// a pen or bitmap left in the context would stay busy and DeleteObject would refuse it for good.
void FreeDC(DC* dc)
{
    ForgetTemporaryWrappers(HandleOf(dc));
    SelectTyped(dc->pen, static_cast<Pen*>(nullptr));
    SelectTyped(dc->brush, static_cast<Brush*>(nullptr));
    SelectTyped(dc->font, static_cast<Font*>(nullptr));
    SelectTyped(dc->palette, static_cast<Palette*>(nullptr));
    SelectTyped(dc->bitmap, static_cast<Bitmap*>(nullptr));
    TheTable().Remove(dc);
}

}  // namespace

void SetError(DWORD error) { lastError = error; }

// Discards the old contents: every pixel becomes fill. Negative sizes count as 0, and the sides
// are widened before the multiplication so the product is not computed in 32 bits.
void Surface::Resize(int32_t w, int32_t h, COLORREF fill)
{
    width = std::max<int32_t>(w, 0);
    height = std::max<int32_t>(h, 0);
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
}

// Paints columns x0 up to but not including x1. The 64-bit ends let callers pass sums beyond the
// int range, since clipping comes before any narrowing. On a surface 10 wide, -3 to 4 paints
// columns 0 to 3.
void Surface::Span(int32_t y, int64_t x0, int64_t x1, COLORREF c)
{
    if (y < 0 || y >= height)
        return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, width);
    if (x0 >= x1)
        return;
    std::fill(Row(y) + x0, Row(y) + x1, c);
}

// bottom and right are exclusive. Rows are clipped before the loop, so an enormous rectangle costs
// no more than the surface's height and y fits the cast below; Span clips the columns.
void Surface::Fill(int64_t left, int64_t top, int64_t right, int64_t bottom, COLORREF c)
{
    top = std::max<int64_t>(top, 0);
    bottom = std::min<int64_t>(bottom, height);
    for (int64_t y = top; y < bottom; ++y)
        Span(static_cast<int32_t>(y), left, right, c);
}

// The count is adjusted first because the erase destroys the object, and its type and stock flag
// can no longer be read. Any pointer the caller still holds dangles afterwards.
void Table::Remove(Object* object)
{
    if (!object->stock)
        --live_[object->type];
    objects_.erase(static_cast<const void*>(object));
}

// Type 0 adds up everything except windows, and OBJ_DC takes in memory contexts. With counts of
// two pens and one memory context, type 0 gives 3, and OBJ_DC and OBJ_MEMDC give 1 each.
int Table::Live(UINT type) const
{
    int n = 0;
    for (const auto& [kind, count] : live_) {
        if (kind == kWindowType)
            continue;
        if (type == 0 || kind == type || (type == OBJ_DC && kind == OBJ_MEMDC))
            n += count;
    }
    return n;
}

// Collects plain pointers that the table still owns; each is good until Remove takes its object.
// Window and memory contexts are both included.
std::vector<DC*> Table::DCs() const
{
    std::vector<DC*> dcs;
    for (const auto& [handle, object] : objects_) {
        if (object->type == OBJ_DC || object->type == OBJ_MEMDC)
            dcs.push_back(static_cast<DC*>(object.get()));
    }
    return dcs;
}

// Decides whether a creation may go ahead while failures are being simulated. With failRemaining_
// at 2, two matching creations pass and the third and later ones are refused for as long as
// failOn_ stays set.
bool Table::MayCreate(UINT type)
{
    if (!failOn_)
        return true;
    // A failType_ of 0 matches every type. Creations of other types pass without using up the
    // remaining count.
    if (failType_ != 0 && failType_ != type && !(failType_ == OBJ_DC && type == OBJ_MEMDC))
        return true;
    if (failRemaining_ > 0) {
        --failRemaining_;
        return true;
    }
    return false;
}

Table& TheTable()
{
    // Freed when the program ends or the module is unloaded; nothing may draw after that.
    struct Holder {
        Table* table = new Table;
        ~Holder()
        {
            delete table;
            table = nullptr;
        }
    };
    static Holder holder;
    return *holder.table;
}

}  // namespace gdi

using namespace gdi;

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

// A null dc is allowed, but any other handle must be known. The given context is just checked:
// nothing selected or set in it carries over to the new one.
HDC CreateCompatibleDC(HDC dc)
{
    GDI_LOCK;
    if (dc && !TheTable().FindDC(dc)) {
        SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DC* made = NewDC(true);
    return made ? HandleAs<HDC>(made) : nullptr;
}

// Unlike ReleaseDC this does not look at the context's kind, so it frees window contexts as well
// as memory contexts.
BOOL DeleteDC(HDC dc)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    if (!d) {
        SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    FreeDC(d);
    return TRUE;
}

// A null window means the desktop. Each call makes a new context with default state, so each needs
// its own ReleaseDC.
HDC GetDC(HWND window)
{
    GDI_LOCK;
    Table& t = TheTable();
    Window* w = window ? t.FindAs<Window>(window, kWindowType) : TheStock().desktop;
    if (!w) {
        SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    DC* dc = NewDC(false);
    if (!dc)
        return nullptr;
    dc->window = w;
    // Kept exactly as passed, because ReleaseDC compares it. A context obtained with null must be
    // released with null, although GetDesktopWindow's handle names the same surface.
    dc->windowHandle = window;
    return HandleAs<HDC>(dc);
}

// Refuses memory contexts and a window other than the one given to GetDC. Failure is told by the 0
// alone; no error is set here.
int ReleaseDC(HWND window, HDC dc)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    if (!d || d->type != OBJ_DC || d->windowHandle != window)
        return 0;
    FreeDC(d);
    return 1;
}

HWND GetDesktopWindow()
{
    GDI_LOCK;
    return HandleAs<HWND>(TheStock().desktop);
}

HWND CreateSurfaceWindow(int width, int height)
{
    GDI_LOCK;
    // The product is taken in 64 bits and may reach 2^26 pixels: 8192 x 8192 is just accepted,
    // 8193 x 8192 is not. A size of 0 is valid.
    if (width < 0 || height < 0 || static_cast<int64_t>(width) * height > (int64_t{1} << 26)) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto w = std::make_unique<Window>();
    w->surface.Resize(width, height, RGB(255, 255, 255));
    return HandleAs<HWND>(TheTable().Add(std::move(w)));
}

BOOL DestroySurfaceWindow(HWND window)
{
    GDI_LOCK;
    Table& t = TheTable();
    Window* w = t.FindAs<Window>(window, kWindowType);
    // The desktop is a stock window and cannot be destroyed; TheStock keeps pointing at it.
    if (!w || w->stock) {
        SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Device contexts still out for it draw nowhere from now on.
    for (DC* dc : t.DCs()) {
        // windowHandle is left alone, so ReleaseDC still accepts these contexts with the old
        // window handle.
        if (dc->window == w)
            dc->window = nullptr;
    }
    // Comes after the loop, since it destroys the window whose address the contexts are compared
    // with.
    t.Remove(w);
    return TRUE;
}

// Answers 0 both for an unknown context and for an unsupported index, without setting an error. A
// context without a window, for example after its window was destroyed, reports the desktop's 640
// x 480.
int GetDeviceCaps(HDC dc, int index)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    if (!d)
        return 0;
    const Surface& screen = TheStock().desktop->surface;
    switch (index) {
    case HORZRES:
        return d->window ? d->window->surface.width : screen.width;
    case VERTRES:
        return d->window ? d->window->surface.height : screen.height;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    default:
        return 0;
    }
}

// Windows share the table with the drawing objects but are not drawing objects themselves, so a
// window handle is reported as invalid.
UINT GetObjectType(HGDIOBJ object)
{
    GDI_LOCK;
    Object* o = TheTable().Find(object);
    if (!o || o->type == kWindowType) {
        SetError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return o->type;
}

// Puts the object into the slot for its type and answers what was there before. Callers need that
// handle to select the old object back, because DeleteObject refuses an object that is still
// selected. Palettes are rejected here and go through SelectPalette.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    GDI_LOCK;
    Table& t = TheTable();
    DC* d = t.FindDC(dc);
    Object* o = t.Find(object);
    if (!d || !o) {
        SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Object* previous = nullptr;
    switch (o->type) {
    case OBJ_PEN:
        // Read before SelectTyped, which overwrites the slot.
        previous = d->pen;
        SelectTyped(d->pen, static_cast<Pen*>(o));
        break;
    case OBJ_BRUSH:
        previous = d->brush;
        SelectTyped(d->brush, static_cast<Brush*>(o));
        break;
    case OBJ_FONT:
        previous = d->font;
        SelectTyped(d->font, static_cast<Font*>(o));
        break;
    case OBJ_BITMAP: {
        auto* b = static_cast<Bitmap*>(o);
        // Only a memory context draws into a bitmap; a window context has its window's surface.
        if (d->type != OBJ_MEMDC) {
            SetError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        // Must come before the busy test: the bitmap's selection in this very context would
        // otherwise make selecting it again fail.
        if (b == d->bitmap)
            return HandleOf(b);
        // A bitmap is in one device context at a time (the 1 x 1 stock one excepted).
        if (b->selections > 0 && !b->stock) {
            SetError(ERROR_BUSY);
            return nullptr;
        }
        previous = d->bitmap;
        SelectTyped(d->bitmap, b);
        break;
    }
    default:
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return previous ? HandleOf(previous) : nullptr;
}

// Looks without changing any selection count. An empty slot gives null without setting an error,
// so null alone does not prove a failure.
HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    if (!d) {
        SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Object* o = nullptr;
    switch (type) {
    case OBJ_PEN:
        o = d->pen;
        break;
    case OBJ_BRUSH:
        o = d->brush;
        break;
    case OBJ_FONT:
        o = d->font;
        break;
    case OBJ_PAL:
        o = d->palette;
        break;
    case OBJ_BITMAP:
        o = d->bitmap;
        break;
    default:
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return o ? HandleOf(o) : nullptr;
}

HGDIOBJ GetStockObject(int index)
{
    GDI_LOCK;
    // The range is tested first, so the array is never read outside its bounds; indexes inside the
    // range with no object behind them are then rejected as well.
    if (index < 0 || index > DEFAULT_PALETTE || !TheStock().objects[index]) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return HandleOf(TheStock().objects[index]);
}

// Windows and contexts are refused because they have their own ways out: DestroySurfaceWindow
// detaches contexts first, and FreeDC gives back selections.
BOOL DeleteObject(HGDIOBJ object)
{
    GDI_LOCK;
    Table& t = TheTable();
    Object* o = t.Find(object);
    if (!o || o->type == kWindowType || o->type == OBJ_DC || o->type == OBJ_MEMDC) {
        SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Reports success but keeps the object, so callers can delete whatever SelectObject returned
    // without asking whether it was a stock object.
    if (o->stock)
        return TRUE;
    // Still selected into a device context: refused, so a leak shows instead of a dangling pen.
    if (o->selections > 0) {
        SetError(ERROR_BUSY);
        return FALSE;
    }
    ForgetTemporaryWrappers(object);
    t.Remove(o);
    return TRUE;
}

int GetObjectA(HGDIOBJ object, int size, void* buffer)
{
    GDI_LOCK;
    Object* o = TheTable().Find(object);
    if (!o) {
        SetError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A null buffer asks for the full size. Otherwise at most size bytes are copied and that
    // number is returned, so a size of 4 gives the first 4 bytes of the structure and answers 4.
    auto give = [&](const void* data, int full) {
        if (!buffer)
            return full;
        if (size <= 0)
            return 0;
        const int n = std::min(size, full);
        std::memcpy(buffer, data, static_cast<size_t>(n));
        return n;
    };
    switch (o->type) {
    case OBJ_PEN:
        return give(&static_cast<Pen*>(o)->log, static_cast<int>(sizeof(LOGPEN)));
    case OBJ_BRUSH:
        return give(&static_cast<Brush*>(o)->log, static_cast<int>(sizeof(LOGBRUSH)));
    case OBJ_FONT:
        return give(&static_cast<Font*>(o)->log, static_cast<int>(sizeof(LOGFONTA)));
    case OBJ_PAL:
        return give(&static_cast<Palette*>(o)->entries, static_cast<int>(sizeof(WORD)));
    case OBJ_BITMAP: {
        const auto* b = static_cast<Bitmap*>(o);
        BITMAP info;
        info.bmType = 0;
        info.bmWidth = b->surface.width;
        info.bmHeight = b->surface.height;
        // Rows are described as padded to 2 bytes, the layout CreateBitmap reads: 3 pixels of 24
        // bits give (72 + 15) / 16 = 5 words, or 10 bytes. The surface itself is not stored that
        // way.
        info.bmWidthBytes = ((b->surface.width * b->bitsPixel + 15) / 16) * 2;
        info.bmPlanes = b->planes;
        info.bmBitsPixel = b->bitsPixel;
        info.bmBits = nullptr;
        return give(&info, static_cast<int>(sizeof(BITMAP)));
    }
    default:
        SetError(ERROR_INVALID_HANDLE);
        return 0;
    }
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    if (!d)
        return CLR_INVALID;
    const COLORREF old = d->textColor;
    // Dropping the top byte keeps a stored colour from ever equalling CLR_INVALID, so the old
    // colour returned by a later call cannot be mistaken for a failure.
    d->textColor = color & 0x00FFFFFFu;
    return old;
}

COLORREF GetTextColor(HDC dc)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    return d ? d->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    if (!d)
        return CLR_INVALID;
    const COLORREF old = d->backColor;
    // Masked for the same reason as the text colour: CLR_INVALID stays reserved for failure.
    d->backColor = color & 0x00FFFFFFu;
    return old;
}

COLORREF GetBkColor(HDC dc)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    return d ? d->backColor : CLR_INVALID;
}

// An unknown mode leaves the old one in force. When both the handle and the mode are bad, the
// handle is what gets reported.
int SetBkMode(HDC dc, int mode)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    if (!d || (mode != OPAQUE && mode != TRANSPARENT)) {
        SetError(d ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    const int old = d->backMode;
    d->backMode = mode;
    return old;
}

int GetBkMode(HDC dc)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    return d ? d->backMode : 0;
}

// The flags are stored without being checked, and GDI_ERROR is the answer for an unknown context.
UINT SetTextAlign(HDC dc, UINT align)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    if (!d)
        return GDI_ERROR;
    const UINT old = d->textAlign;
    d->textAlign = align;
    return old;
}

UINT GetTextAlign(HDC dc)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    return d ? d->textAlign : GDI_ERROR;
}

// Draws nothing and only moves the context's position; previous may be null when the old position
// is not wanted.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    if (!d) {
        SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (previous)
        *previous = d->position;
    d->position.x = x;
    d->position.y = y;
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, POINT* position)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    if (!d || !position) {
        SetError(d ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *position = d->position;
    return TRUE;
}

// The third argument is ignored. The previous palette is the default one on the first call,
// because NewDC selects it.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL)
{
    GDI_LOCK;
    Table& t = TheTable();
    DC* d = t.FindDC(dc);
    auto* p = t.FindAs<Palette>(palette, OBJ_PAL);
    if (!d || !p) {
        SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Palette* previous = d->palette;
    SelectTyped(d->palette, p);
    return previous ? HandleAs<HPALETTE>(previous) : nullptr;
}

UINT RealizePalette(HDC dc)
{
    GDI_LOCK;
    // True-colour surfaces: nothing to map.
    return TheTable().FindDC(dc) ? 0 : GDI_ERROR;
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    LOGPEN log;
    // A negative style becomes a very large unsigned value, which the range check in
    // CreatePenIndirect then rejects.
    log.lopnStyle = static_cast<UINT>(style);
    log.lopnWidth.x = width;
    log.lopnColor = color;
    return CreatePenIndirect(&log);
}

HPEN CreatePenIndirect(const LOGPEN* description)
{
    GDI_LOCK;
    // The upper bound also admits PS_INSIDEFRAME, the style one past PS_NULL.
    if (!description || description->lopnStyle > PS_NULL + 1) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Table& t = TheTable();
    if (!t.MayCreate(OBJ_PEN)) {
        SetError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto p = std::make_unique<Pen>();
    p->log = *description;
    p->log.lopnColor &= 0x00FFFFFFu;
    // Just x carries a pen's width. Clearing y makes GetObjectA give back the same value whatever
    // the caller left there.
    p->log.lopnWidth.y = 0;
    // Negative widths are stored as 0 rather than refused.
    if (p->log.lopnWidth.x < 0)
        p->log.lopnWidth.x = 0;
    return HandleAs<HPEN>(t.Add(std::move(p)));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    LOGBRUSH log;
    log.lbStyle = BS_SOLID;
    log.lbColor = color;
    return CreateBrushIndirect(&log);
}

// Takes solid and null brushes only. The colour is masked and lbHatch cleared in the table's own
// copy, so the caller's description is not changed.
HBRUSH CreateBrushIndirect(const LOGBRUSH* description)
{
    GDI_LOCK;
    if (!description || (description->lbStyle != BS_SOLID && description->lbStyle != BS_NULL)) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Table& t = TheTable();
    if (!t.MayCreate(OBJ_BRUSH)) {
        SetError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto b = std::make_unique<Brush>();
    b->log = *description;
    b->log.lbColor &= 0x00FFFFFFu;
    b->log.lbHatch = 0;
    return HandleAs<HBRUSH>(t.Add(std::move(b)));
}

int GdiLiveObjectCount(UINT type)
{
    GDI_LOCK;
    return TheTable().Live(type);
}

// successes is the number of matching creations that should still work before refusals begin;
// MayCreate does the counting.
void GdiFailCreations(UINT type, int successes)
{
    GDI_LOCK;
    TheTable().FailCreations(type, successes);
}

void GdiResetFailures()
{
    GDI_LOCK;
    TheTable().ResetFailures();
}
