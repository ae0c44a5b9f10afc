// Fonts and text: the layer's own 5 x 9 bitmap font, scaled to the requested height.
//
// The unscaled cell is 6 x 10 pixels: one blank row of leading, the glyph's 7 rows above the
// baseline and its 2 below; one blank column follows the glyph. A font of cell height H has an
// advance of H x 6 / 10 and an ascent of H x 8 / 10 (both truncated, the advance at least 1).
// Cell pixels map to glyph pixels by truncated proportion, the rows above the baseline and those
// below it each on their own, so the baseline stays exact. Bold adds one column to the advance
// and draws each glyph twice, one pixel apart.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gdi.h"
#include "portable/gdi_glyphs.h"
#include "portable/gdi_state.h"

using namespace gdi;

namespace {

constexpr int32_t kDefaultHeight = 16;
constexpr int32_t kMaxHeight = 2048;

const uint8_t* GlyphOf(char c)
{
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code > 126)
        return kGlyphRows['?' - 32];
    return kGlyphRows[code - 32];
}

int64_t TextWidth(const FontMetrics& m, int count) { return static_cast<int64_t>(count) * m.advance; }

void DrawGlyph(Surface& s, const FontMetrics& m, const uint8_t* rows, int64_t left, int64_t top, COLORREF c)
{
    const int32_t cell = m.advance - (m.bold ? 1 : 0);
    for (int32_t cy = 0; cy < m.height; ++cy) {
        // Above the baseline: 8 unscaled rows (leading, then glyph rows 0..6); below: rows 7, 8.
        const int32_t descent = m.height - m.ascent;
        const int32_t glyphRow =
            cy < m.ascent ? cy * 8 / m.ascent - 1 : 7 + (cy - m.ascent) * 2 / std::max<int32_t>(descent, 1);
        if (glyphRow < 0 || glyphRow > 8 || rows[glyphRow] == 0)
            continue;
        const int64_t y = top + cy;
        if (y < 0 || y >= s.height)
            continue;
        // Italic leans the rows above the baseline right, those below it left.
        const int64_t lean = m.italic ? (m.ascent - cy) / 4 : 0;
        for (int32_t cx = 0; cx < cell; ++cx) {
            const int32_t glyphColumn = cx * 6 / cell;
            if (glyphColumn > 4 || !(rows[glyphRow] & (0x10 >> glyphColumn)))
                continue;
            const int64_t x = left + cx + lean;
            s.Plot(static_cast<int32_t>(std::clamp<int64_t>(x, -1, s.width)), static_cast<int32_t>(y), c);
            if (m.bold)
                s.Plot(static_cast<int32_t>(std::clamp<int64_t>(x + 1, -1, s.width)), static_cast<int32_t>(y), c);
        }
    }
}

}  // namespace

namespace gdi {

FontMetrics MetricsOf(const LOGFONTA& log)
{
    FontMetrics m;
    int64_t h = std::llabs(static_cast<int64_t>(log.lfHeight));
    if (h == 0)
        h = kDefaultHeight;
    m.height = static_cast<int32_t>(std::min<int64_t>(h, kMaxHeight));
    m.ascent = m.height * 8 / 10;
    m.advance = std::max<int32_t>(m.height * 6 / 10, 1);
    m.bold = log.lfWeight >= 600;
    m.italic = log.lfItalic != 0;
    if (m.bold)
        ++m.advance;
    return m;
}

}  // namespace gdi

HFONT CreateFontIndirectA(const LOGFONTA* description)
{
    GDI_LOCK;
    if (!description) {
        SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Table& t = TheTable();
    if (!t.MayCreate(OBJ_FONT)) {
        SetError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto f = std::make_unique<Font>();
    f->log = *description;
    f->log.lfFaceName[LF_FACESIZE - 1] = 0;
    return HandleAs<HFONT>(t.Add(std::move(f)));
}

BOOL GetTextExtentPointA(HDC dc, const char* text, int count, SIZE* size)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    if (!d || !size || (count > 0 && !text) || count < 0) {
        SetError(d ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const FontMetrics m = MetricsOf(d->font->log);
    const int64_t width = TextWidth(m, count);
    size->cx = static_cast<LONG>(std::min<int64_t>(width, INT32_MAX));
    size->cy = m.height;
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size)
{
    return GetTextExtentPointA(dc, text, count, size);
}

BOOL TextOutA(HDC dc, int x, int y, const char* text, int count)
{
    GDI_LOCK;
    DC* d = TheTable().FindDC(dc);
    if (!d || count < 0 || (count > 0 && !text)) {
        SetError(d ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const FontMetrics m = MetricsOf(d->font->log);
    const int64_t width = TextWidth(m, count);
    const bool updateCP = (d->textAlign & TA_UPDATECP) != 0;
    const int64_t refX = updateCP ? d->position.x : x;
    const int64_t refY = updateCP ? d->position.y : y;

    int64_t left = refX;
    const UINT horizontal = d->textAlign & TA_CENTER;
    if (horizontal == TA_CENTER)
        left = refX - width / 2;
    else if (horizontal == TA_RIGHT)
        left = refX - width;
    int64_t top = refY;
    const UINT vertical = d->textAlign & TA_BASELINE;
    if (vertical == TA_BASELINE)
        top = refY - m.ascent;
    else if (vertical == TA_BOTTOM)
        top = refY - m.height;

    if (Surface* s = d->Target()) {
        if (d->backMode == OPAQUE)
            s->Fill(left, top, left + width, top + m.height, d->backColor);
        for (int i = 0; i < count; ++i) {
            const int64_t cellLeft = left + static_cast<int64_t>(i) * m.advance;
            if (cellLeft > s->width)
                break;
            if (cellLeft + m.advance + m.height < 0)
                continue;
            DrawGlyph(*s, m, GlyphOf(text[i]), cellLeft, top, d->textColor);
        }
    }
    if (updateCP) {
        int64_t next = refX;
        if (horizontal == TA_RIGHT)
            next = refX - width;
        else if (horizontal != TA_CENTER)
            next = refX + width;
        d->position.x = static_cast<LONG>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX));
    }
    return TRUE;
}
