// Pixels, lines, filled rectangles, outlined shapes and rectangular regions.
#include <algorithm>
#include <cstdlib>

#include "gdi.h"
#include "portable/gdi_state.h"

using namespace gdi;

namespace {

// Coordinates stay within 28 bits, as the system's do.
constexpr int64_t kMaxCoordinate = int64_t{1} << 27;
// Shapes up to this size keep their inside tests within 64 bits.
constexpr int64_t kMaxShapeSize = 32767;

// Both ends count as inside, so 134217728 passes and 134217729 does not. The parameter is 64-bit
// so that box edges can be tested without narrowing.
bool InCoordinateSpace(int64_t v) { return v >= -kMaxCoordinate && v <= kMaxCoordinate; }

// A missing pen is treated like a PS_NULL one, so callers may pass the DC's pointer unchecked, but
// must get true here before they dereference it.
bool PenDraws(const Pen* pen) { return pen && pen->log.lopnStyle != PS_NULL; }
bool BrushFills(const Brush* brush) { return brush && brush->log.lbStyle != BS_NULL; }

// Only the x part of the width is used. Zero and negative widths become 1, which Stamp treats as
// the single-pixel case.
int PenWidth(const Pen& pen) { return std::max<int32_t>(pen.log.lopnWidth.x, 1); }

// One pen dot centred on (x, y): a single pixel for cosmetic pens, a square for wider ones.
void Stamp(Surface& s, int64_t x, int64_t y, const Pen& pen)
{
    const int w = PenWidth(pen);
    if (w == 1) {
        // The bounds are tested in 64 bits before the cast, because outline points and line pixels
        // may lie outside the surface.
        if (x >= 0 && y >= 0 && x < s.width && y < s.height)
            s.Row(static_cast<int32_t>(y))[x] = pen.log.lopnColor;
        return;
    }
    // An even width cannot be centred, so its extra pixel goes right and down: width 4 at x = 10
    // starts at 10 - 1 = 9 and covers 9 to 12. Fill clips, so no bounds test is needed here.
    const int64_t x0 = x - (w - 1) / 2;
    const int64_t y0 = y - (w - 1) / 2;
    s.Fill(x0, y0, x0 + w, y0 + w, pen.log.lopnColor);
}

// Walks the pixels of the line from (x0, y0) to (x1, y1) without its last pixel. The error term
// is kept in doubled units, so where the ideal line passes exactly half-way the pixel on the
// start's side is taken.
template <class Plot>
void WalkLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Plot plot)
{
    // From (0,0) to (4,2), dx = 4, dy = 2 and err starts at 0. The pixels plotted are (0,0),
    // (1,0), (2,1) and (3,1): at x = 1 the ideal y is 0.5 and err is 0, so y stays. The end (4,2)
    // is left out.
    const int64_t dx = std::llabs(x1 - x0);
    const int64_t dy = std::llabs(y1 - y0);
    const int64_t sx = x1 >= x0 ? 1 : -1;
    const int64_t sy = y1 >= y0 ? 1 : -1;
    int64_t x = x0;
    int64_t y = y0;
    // The longer axis advances on each step, so the line has no gaps. Equal lengths take this
    // branch, and a zero-length line plots nothing because dx is 0.
    if (dx >= dy) {
        int64_t err = 2 * dy - dx;
        for (int64_t i = 0; i < dx; ++i) {
            plot(x, y);
            // The test is strict: making it >= would move exact half-way pixels to the far side.
            if (err > 0) {
                y += sy;
                err -= 2 * dx;
            }
            err += 2 * dy;
            x += sx;
        }
    } else {
        int64_t err = 2 * dx - dy;
        for (int64_t i = 0; i < dy; ++i) {
            plot(x, y);
            if (err > 0) {
                x += sx;
                err -= 2 * dy;
            }
            err += 2 * dx;
            y += sy;
        }
    }
}

// Draws a closed shape given by its inside test over the box [left, right) x [top, bottom):
// inside pixels with a 4-neighbour outside form the outline (pen), the others are filled with
// the brush. Without a pen the brush fills the outline's pixels too.
template <class Inside>
BOOL DrawShape(DC& dc, int64_t left, int64_t top, int64_t right, int64_t bottom, Inside inside)
{
    // A DC without a surface, such as a memory DC with no bitmap, counts as success with nothing
    // drawn.
    Surface* s = dc.Target();
    if (!s)
        return TRUE;
    const bool pen = PenDraws(dc.pen);
    const bool brush = BrushFills(dc.brush);
    // Outline pixels just off the surface can still reach it with a wide pen, so the scan goes one
    // pen width beyond each side. Clipping to that range also keeps the work bound to the surface
    // rather than to the shape.
    const int64_t pad = pen ? PenWidth(*dc.pen) : 0;
    const int64_t y0 = std::max<int64_t>(top, -pad);
    const int64_t y1 = std::min<int64_t>(bottom, s->height + pad);
    const int64_t x0 = std::max<int64_t>(left, -pad);
    const int64_t x1 = std::min<int64_t>(right, s->width + pad);
    // Outline points are kept until the fill is finished. Stamping them at once would let later
    // brush pixels overwrite the inner half of a wide pen.
    std::vector<std::pair<int64_t, int64_t>> outline;
    for (int64_t y = y0; y < y1; ++y) {
        for (int64_t x = x0; x < x1; ++x) {
            if (!inside(x, y))
                continue;
            // The neighbours are tested against the shape, not the clipped scan range, so a shape
            // cut off by the surface gets no false outline there. This asks about pixels one step
            // outside the box, for which the inside test must answer false.
            const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            if (edge && pen)
                outline.emplace_back(x, y);
            else if (brush && x >= 0 && y >= 0 && x < s->width && y < s->height)
                s->Row(static_cast<int32_t>(y))[x] = dc.brush->log.lbColor;
        }
    }
    for (const auto& [x, y] : outline)
        Stamp(*s, x, y, *dc.pen);
    return TRUE;
}

// (u / a)^2 + (v / b)^2 <= 1 with u, v, a and b in doubled pixel units (a, b > 0, at most
// 2 x kMaxShapeSize), exactly in 64 bits.
bool InsideEllipse(int64_t u, int64_t v, int64_t a, int64_t b)
{
    // In a 4 x 4 box a = b = 4. The corner pixel has u = v = -3, giving 144 + 144 = 288 > 256, so
    // it is outside; its neighbour with v = -1 gives 144 + 16 = 160 and is inside.
    const uint64_t uu = static_cast<uint64_t>(u * u);
    const uint64_t vv = static_cast<uint64_t>(v * v);
    const uint64_t aa = static_cast<uint64_t>(a * a);
    const uint64_t bb = static_cast<uint64_t>(b * b);
    // Each product stays below 2^62 for the sizes allowed.
    return uu * bb + vv * aa <= aa * bb;
}

struct Box {
    int64_t left, top, right, bottom;
};

// The shape's box in order; false when the box is empty or too large to draw.
bool ShapeBox(int left, int top, int right, int bottom, Box* box)
{
    // Corners may come in any order. Equal edges still return true, and DrawShape's loops then
    // cover no pixels.
    box->left = std::min(left, right);
    box->right = std::max(left, right);
    box->top = std::min(top, bottom);
    box->bottom = std::max(top, bottom);
    // The size limit is what keeps InsideEllipse's products within 64 bits: a side of 32767
    // passes, 32768 is refused.
    if (!InCoordinateSpace(box->left) || !InCoordinateSpace(box->right) || !InCoordinateSpace(box->top) ||
        !InCoordinateSpace(box->bottom) || box->right - box->left > kMaxShapeSize ||
        box->bottom - box->top > kMaxShapeSize) {
        SetError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// ---- Regions ----

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// a minus b, as up to four disjoint pieces.
void Subtract(const RECT& a, const RECT& b, std::vector<RECT>* out)
{
    // Rectangles that merely touch do not overlap either, so a is kept whole.
    if (b.left >= a.right || b.right <= a.left || b.top >= a.bottom || b.bottom <= a.top) {
        out->push_back(a);
        return;
    }
    // The strips above and below take a's full width, and the side pieces only the rows between,
    // so no pieces overlap. Cutting {3,3,6,6} from {0,0,10,10} leaves {0,0,10,3}, {0,6,10,10},
    // {0,3,3,6} and {6,3,10,6}. If b covers a, nothing is added.
    if (b.top > a.top)
        out->push_back({a.left, a.top, a.right, b.top});
    if (b.bottom < a.bottom)
        out->push_back({a.left, b.bottom, a.right, a.bottom});
    const LONG midTop = std::max(a.top, b.top);
    const LONG midBottom = std::min(a.bottom, b.bottom);
    if (b.left > a.left)
        out->push_back({a.left, midTop, b.left, midBottom});
    if (b.right < a.right)
        out->push_back({b.right, midTop, a.right, midBottom});
}

std::vector<RECT> Difference(const std::vector<RECT>& a, const std::vector<RECT>& b)
{
    std::vector<RECT> result = a;
    // Each cut is applied to what the earlier cuts left, so a pixel survives only if it is in no
    // rectangle of b. Disjoint input gives disjoint output.
    for (const RECT& cut : b) {
        std::vector<RECT> next;
        for (const RECT& r : result)
            Subtract(r, cut, &next);
        result.swap(next);
    }
    return result;
}

std::vector<RECT> Intersection(const std::vector<RECT>& a, const std::vector<RECT>& b)
{
    std::vector<RECT> result;
    // Since the rectangles within each list are disjoint, the overlaps of all pairs are disjoint
    // too. Empty overlaps are dropped to keep the rule stated for Region::rects.
    for (const RECT& p : a) {
        for (const RECT& q : b) {
            const RECT r{std::max(p.left, q.left), std::max(p.top, q.top), std::min(p.right, q.right),
                         std::min(p.bottom, q.bottom)};
            if (!Empty(r))
                result.push_back(r);
        }
    }
    return result;
}

// Joins pieces that share a whole edge, so a region that is one rectangle is held as one.
void Merge(std::vector<RECT>* rects)
{
    bool joined = true;
    while (joined) {
        joined = false;
        // Each join ends both loops and starts the scan again, because the grown rectangle may now
        // match one already passed over. Every join removes one piece, so the outer loop ends.
        for (size_t i = 0; i < rects->size() && !joined; ++i) {
            for (size_t j = i + 1; j < rects->size() && !joined; ++j) {
                RECT& p = (*rects)[i];
                const RECT& q = (*rects)[j];
                if (p.top == q.top && p.bottom == q.bottom && (p.right == q.left || q.right == p.left)) {
                    p.left = std::min(p.left, q.left);
                    p.right = std::max(p.right, q.right);
                    joined = true;
                } else if (p.left == q.left && p.right == q.right && (p.bottom == q.top || q.bottom == p.top)) {
                    p.top = std::min(p.top, q.top);
                    p.bottom = std::max(p.bottom, q.bottom);
                    joined = true;
                }
                // The erase invalidates q, so it comes after the last use of it, and the joined
                // flag stops both loops before the references are used again. As j is greater than
                // i, the grown piece keeps its place.
                if (joined)
                    rects->erase(rects->begin() + static_cast<std::ptrdiff_t>(j));
            }
        }
    }
}

// The kind is judged by the number of pieces alone, so CombineRgn merges before asking.
int KindOf(const Region& r)
{
    if (r.rects.empty())
        return NULLREGION;
    return r.rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

COLORREF GetPixel(HDC dc, int x, int y)
{
    // The table hands out raw pointers, so the lock is held until the last use of the object and
    // its pixels.
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    Surface* s = d ? d->Target() : nullptr;
    if (!s || !s->Contains(x, y))
        return CLR_INVALID;
    return s->Row(y)[x];
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    Surface* s = d ? d->Target() : nullptr;
    if (!s || !s->Contains(x, y))
        return CLR_INVALID;
    // The top byte is cleared, so a stored pixel cannot be mistaken for CLR_INVALID. The caller
    // gets the stored value: 0x01112233 comes back as 0x00112233.
    s->Row(y)[x] = color & 0x00FFFFFFu;
    return s->Row(y)[x];
}

BOOL LineTo(HDC dc, int x, int y)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    if (!d) {
        SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The current position is checked as well as the new end, since both feed WalkLine. On failure
    // the position stays as it was.
    if (!InCoordinateSpace(x) || !InCoordinateSpace(y) || !InCoordinateSpace(d->position.x) ||
        !InCoordinateSpace(d->position.y)) {
        SetError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Surface* s = d->Target();
    if (s && PenDraws(d->pen)) {
        const Pen& pen = *d->pen;
        // The end pixel is left to the next LineTo, which starts from it, so joined segments do
        // not plot the joint twice.
        WalkLine(d->position.x, d->position.y, x, y, [&](int64_t px, int64_t py) { Stamp(*s, px, py, pen); });
    }
    // The position moves even when there is no surface or no drawing pen, but only after WalkLine
    // has used the old one.
    d->position.x = x;
    d->position.y = y;
    return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    GDI_LOCK;
    Table& t = TheTable();
    DC* d = t.FindDC(dc);
    auto* b = t.FindAs<Brush>(brush, OBJ_BRUSH);
    if (!d || !b || !rect) {
        // A null rectangle is reported before a bad handle when both are wrong.
        SetError(rect ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return 0;
    }
    Surface* s = d->Target();
    // A BS_NULL brush paints nothing, yet the call still answers 1.
    if (s && BrushFills(b))
        s->Fill(rect->left, rect->top, rect->right, rect->bottom, b->log.lbColor);
    return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    Box box;
    if (!d) {
        SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!ShapeBox(left, top, right, bottom, &box))
        return FALSE;
    // The right and bottom edges are excluded. For (0,0,3,3) with a pen, the outline is the eight
    // border pixels and the brush fills only (1,1); a wider pen also spreads outside the box.
    return DrawShape(*d, box.left, box.top, box.right, box.bottom, [&box](int64_t x, int64_t y) {
        return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
    });
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    Box box;
    if (!d) {
        SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!ShapeBox(left, top, right, bottom, &box))
        return FALSE;
    // In doubled units the full width serves as the half-axis: a box 4 pixels wide has a half-axis
    // of 2 pixels, which is 4. The centre is then left + right, a whole number even for odd
    // widths.
    const int64_t a = box.right - box.left;
    const int64_t b = box.bottom - box.top;
    // Pixel centres (2x + 1 in doubled units) inside the ellipse inscribed in the box.
    return DrawShape(*d, box.left, box.top, box.right, box.bottom, [&](int64_t x, int64_t y) {
        // DrawShape also asks about pixels next to the box. Rejecting them first keeps u and v
        // smaller than a and b, as the 64-bit products need.
        if (x < box.left || x >= box.right || y < box.top || y >= box.bottom)
            return false;
        return InsideEllipse(2 * x + 1 - (box.left + box.right), 2 * y + 1 - (box.top + box.bottom), a, b);
    });
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ovalWidth, int ovalHeight)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    Box box;
    if (!d) {
        SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!ShapeBox(left, top, right, bottom, &box))
        return FALSE;
    // Negative oval sizes count by magnitude. Limiting them to the box keeps opposite corners from
    // overlapping; an oval at least as large as the box gives a plain ellipse.
    const int64_t w = std::min<int64_t>(std::llabs(ovalWidth), box.right - box.left);
    const int64_t h = std::min<int64_t>(std::llabs(ovalHeight), box.bottom - box.top);
    // Each corner is a quarter of the w x h ellipse inscribed in the corner's w x h box.
    return DrawShape(*d, box.left, box.top, box.right, box.bottom, [&](int64_t x, int64_t y) {
        if (x < box.left || x >= box.right || y < box.top || y >= box.bottom)
            return false;
        // An oval less than 2 pixels wide or high has no curve to cut, so the corners stay square.
        if (w < 2 || h < 2)
            return true;
        const int64_t cx2 = 2 * x + 1;
        const int64_t cy2 = 2 * y + 1;
        int64_t u = 0;
        int64_t v = 0;
        // u is the doubled distance from the nearer corner ellipse's centre. With left 0, right 10
        // and w = 4, x = 0 and 1 give u = -3 and -1, x = 8 and 9 give 1 and 3, and x = 2 to 7 lie
        // in the straight middle part, which is inside at once.
        if (cx2 < 2 * box.left + w)
            u = cx2 - (2 * box.left + w);
        else if (cx2 > 2 * box.right - w)
            u = cx2 - (2 * box.right - w);
        else
            return true;
        if (cy2 < 2 * box.top + h)
            v = cy2 - (2 * box.top + h);
        else if (cy2 > 2 * box.bottom - h)
            v = cy2 - (2 * box.bottom - h);
        else
            return true;
        return InsideEllipse(u, v, w, h);
    });
}

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    GDI_LOCK;
    Table& t = TheTable();
    if (!t.MayCreate(OBJ_REGION)) {
        SetError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto r = std::make_unique<Region>();
    const RECT rect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    // An empty rectangle still makes a valid region, one with no pieces, since Region::rects must
    // not hold empty ones.
    if (!Empty(rect))
        r->rects.push_back(rect);
    // The table takes ownership, and the handle is the object's own address.
    return HandleAs<HRGN>(t.Add(std::move(r)));
}

HRGN CreateRectRgnIndirect(const RECT* rect)
{
    if (!rect) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode)
{
    GDI_LOCK;
    Table& t = TheTable();
    auto* dst = t.FindAs<Region>(destination, OBJ_REGION);
    auto* a = t.FindAs<Region>(source1, OBJ_REGION);
    // RGN_COPY does not look at the second source, so it may be null; using a in its place lets
    // the shared check below pass.
    auto* b = mode == RGN_COPY ? a : t.FindAs<Region>(source2, OBJ_REGION);
    if (!dst || !a || !b) {
        SetError(ERROR_INVALID_HANDLE);
        return ERROR;
    }
    // The result is built apart because the destination may also be a source. It is swapped in
    // only at the end, so an unknown mode leaves the destination unchanged.
    std::vector<RECT> result;
    switch (mode) {
    case RGN_AND:
        result = Intersection(a->rects, b->rects);
        break;
    case RGN_OR:
        result = a->rects;
        // Only the parts of b outside a are added, which keeps the pieces disjoint. {0,0,4,4} with
        // {2,0,6,4} adds {4,0,6,4}, and Merge then makes {0,0,6,4}.
        for (const RECT& r : Difference(b->rects, a->rects))
            result.push_back(r);
        break;
    case RGN_XOR:
        // The parts only in a and the parts only in b cannot overlap, so they are simply put
        // together.
        result = Difference(a->rects, b->rects);
        for (const RECT& r : Difference(b->rects, a->rects))
            result.push_back(r);
        break;
    case RGN_DIFF:
        result = Difference(a->rects, b->rects);
        break;
    case RGN_COPY:
        result = a->rects;
        break;
    default:
        SetError(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    Merge(&result);
    dst->rects.swap(result);
    return KindOf(*dst);
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush)
{
    GDI_LOCK;
    Table& t = TheTable();
    DC* d = t.FindDC(dc);
    auto* r = t.FindAs<Region>(region, OBJ_REGION);
    auto* b = t.FindAs<Brush>(brush, OBJ_BRUSH);
    if (!d || !r || !b) {
        SetError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Surface* s = d->Target();
    if (s && BrushFills(b)) {
        // The pieces are disjoint, so their order does not matter and no pixel is painted twice.
        for (const RECT& piece : r->rects)
            s->Fill(piece.left, piece.top, piece.right, piece.bottom, b->log.lbColor);
    }
    return TRUE;
}

int GetRgnBox(HRGN region, RECT* box)
{
    GDI_LOCK;
    auto* r = TheTable().FindAs<Region>(region, OBJ_REGION);
    if (!r || !box) {
        // A bad region handle is reported before a null box.
        SetError(r ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return ERROR;
    }
    *box = RECT{};
    // An empty region leaves the box all zero. Otherwise the bounds grow from the first piece, not
    // from zero, which would pull the origin in: {5,5,9,9} would become {0,0,9,9}.
    if (!r->rects.empty()) {
        *box = r->rects.front();
        for (const RECT& p : r->rects) {
            box->left = std::min(box->left, p.left);
            box->top = std::min(box->top, p.top);
            box->right = std::max(box->right, p.right);
            box->bottom = std::max(box->bottom, p.bottom);
        }
    }
    return KindOf(*r);
}

BOOL PtInRegion(HRGN region, int x, int y)
{
    GDI_LOCK;
    auto* r = TheTable().FindAs<Region>(region, OBJ_REGION);
    // An unknown handle gives the same answer as a point outside, and no error is set.
    if (!r)
        return FALSE;
    // Right and bottom edges are outside, as in the fills: {0,0,4,4} holds (3,3) but not (4,3).
    for (const RECT& p : r->rects) {
        if (x >= p.left && x < p.right && y >= p.top && y < p.bottom)
            return TRUE;
    }
    return FALSE;
}
