/*
 * Shrinks the displacement of grid nodes from their identity positions, in place, so running the
 * same move twice compounds it. The whole-map fade takes its weights from shared edge tables and
 * polls the abort byte before each row. The pull handles a single row with weights from a grid and
 * does not look at abort. Both do nothing unless allocation succeeded, and both skip rows not
 * marked built.
 */
#include "effect/warp_map.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "effect/light_math.h"
#include "effect/warp_fades.h"
#include "image/int_plane.h"
#include "memory_exception.h"

WarpMap::WarpMap(int32_t nodeRowCount, int32_t nodeColumnCount)
    : nodeRows(std::max<int32_t>(nodeRowCount, 0)), nodeColumns(std::max<int32_t>(nodeColumnCount, 0))
{
    // Widened before the multiplication below, so the node count is not computed in 32 bits.
    const std::size_t rows = static_cast<std::size_t>(nodeRows);
    try {
        nodes = FxNewArray<WarpNode>(rows * static_cast<std::size_t>(nodeColumns));
        first = FxNewArray<int32_t>(rows);
        last = FxNewArray<int32_t>(rows);
        built = FxNewArray<uint8_t>(rows);
    } catch (const CMemoryException&) {
        FxDeleteArray(nodes);
        FxDeleteArray(first);
        FxDeleteArray(last);
        FxDeleteArray(built);
        nodes = nullptr;
        first = last = nullptr;
        built = nullptr;
        ok = 0;
        return;
    }
    ok = 1;
}

WarpMap::~WarpMap()
{
    FxDeleteArray(nodes);
    FxDeleteArray(first);
    FxDeleteArray(last);
    FxDeleteArray(built);
}

void WarpMap::SetAbort()
{
    std::atomic_ref<uint8_t>(abort).store(1, std::memory_order_relaxed);
}

bool WarpMap::Aborted() const
{
    // atomic_ref needs a non-const object, hence the cast; the byte is only read.
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(abort)).load(std::memory_order_relaxed) != 0;
}

void WarpMap::ApplyEdgeFade()
{
    if (Aborted() || !ok)
        return;
    // Tables made for another size would be read past their ends.
    if (EdgeRowTable == nullptr || EdgeColumnTable == nullptr || EdgeTableRows < nodeRows ||
        EdgeTableColumns < nodeColumns)
        return;
    // An abort seen here leaves the rows above faded and the rest untouched.
    for (int32_t i = 0; i < nodeRows && !Aborted(); ++i) {
        if (!built[i])
            continue;
        const int32_t f = first[i];
        const int32_t l = last[i];
        if (f < 0 || l >= nodeColumns)
            return;  // the fade ends here; later rows are left as they are
        WarpNode* row = Row(i);
        const int64_t v0 = int64_t{256} * i;
        const uint32_t rowEntry = static_cast<uint32_t>(EdgeRowTable[i]);
        for (int32_t x = f; x <= l; ++x) {
            // The unsigned product wraps at 32 bits, so the shift leaves 12 bits. With w = 2048 a
            // displacement of 512 becomes (32 * 2048) >> 8 = 256.
            const int64_t w = (rowEntry * static_cast<uint32_t>(EdgeColumnTable[x])) >> 20;  // 0..4095
            const int64_t h0 = int64_t{256} * x;
            // 64-bit: a displacement of 2^27 times 4095 passes 32 bits.
            row[x].v = SaturateToInt32(v0 + ((((row[x].v - v0) >> 4) * w) >> 8));
            row[x].h = SaturateToInt32(h0 + ((w * ((row[x].h - h0) >> 4)) >> 8));
        }
    }
}

namespace {

// The displacement m >= 0 scaled by k / 4096: integer forms below 16384 (64 pixels), floating point
// beyond.
int64_t PullMagnitude(int64_t m, int64_t k)
{
    if (m < 0x400)
        return (k * m) >> 12;
    // Drops the low four bits first: m = 1030, k = 2048 gives (64 * 2048) >> 8 = 512, where the
    // full product would give 515.
    if (m < 0x4000)
        return ((m >> 4) * k) >> 8;
    return static_cast<int64_t>(TruncToInt32(static_cast<long double>(k) * static_cast<long double>(m) *
                                             0.000244140625L));
}

int64_t PullDisplacement(int64_t d, int64_t k)
{
    // Scaling the magnitude rounds both signs toward zero in the integer forms: d = -5, k = 2048
    // gives -2, where shifting the negative product would give -3.
    return d < 0 ? -PullMagnitude(-d, k) : PullMagnitude(d, k);
}

}  // namespace

void WarpMap::PullRow(int32_t i, const IntPlane* grid)
{
    if (grid == nullptr || !ok || i < 0 || i >= nodeRows || i >= grid->rows || grid->rowOpen == nullptr)
        return;
    if (!grid->rowOpen[i] || !built[i])
        return;
    // Unlike the fade, a range that leaves the map is trimmed, not refused.
    const int32_t f = std::max<int32_t>(first[i], 0);
    // Node columns past the grid's columns (the last node column) have no weight: left as they are.
    const int32_t l = std::min<int32_t>({last[i], nodeColumns - 1, grid->cols - 1});
    const int32_t* weights = grid->Row(i);
    WarpNode* row = Row(i);
    const int64_t v0 = int64_t{256} * i;
    for (int32_t x = f; x <= l; ++x) {
        const int32_t g = weights[x];
        // Skipping keeps the node exact; k = 4096 would still turn a displacement of 1030 into
        // 1024.
        if (g == 0)
            continue;
        // The share kept: g = 1024 gives k = 3072, so a displacement of 512 becomes 384.
        const int64_t k = 4096 - int64_t{g};
        const int64_t h0 = int64_t{256} * x;
        row[x].v = SaturateToInt32(v0 + PullDisplacement(row[x].v - v0, k));
        row[x].h = SaturateToInt32(h0 + PullDisplacement(row[x].h - h0, k));
    }
}
