/*
 * Builds the two fade tables that weaken a warp near chosen image edges. BuildEdgeTables turns an
 * edge mode into one kind per axis, and FillEdgeTable writes each table from an EaseCurve whose
 * length depends on the softness and the axis size. The tables are module-wide state that each
 * build frees and replaces, so a build must not overlap with a reader of the previous tables.
 */
#include "effect/warp_fades.h"

#include <algorithm>
#include <limits>

#include "effect/light_math.h"
#include "host/messages.h"
#include "memory_exception.h"

// Owned by this module. They stay allocated after a run, until the next build or
// ReleaseEdgeTables.
int32_t* EdgeRowTable = nullptr;
int32_t* EdgeColumnTable = nullptr;
int32_t EdgeTableRows = 0;
int32_t EdgeTableColumns = 0;

EaseCurve::EaseCurve(float lengthIn, float kneeFraction)
{
    long double a = kneeFraction;
    if (!(a >= 0.01L))
        a = 0.01L;  // a negative or NaN fraction included
    else if (a > 0.99L)
        a = 0.99L;
    const long double l = lengthIn;
    // The remaining terms use the knee after rounding to float, so the two pieces meet at the knee
    // that At compares with. Length 20 gives knee 16, q 4, slope 1/18 and curvature 1/144; both
    // pieces are 8/9 at t = 16.
    const long double k = RoundToFloat(a * l);
    const long double q = l - k;
    length = lengthIn;
    knee = static_cast<float>(k);
    const long double slopeDenominator = 2.0L * k + q;
    const long double curvatureDenominator = q * q + 2.0L * k * q;
    // A length of 0 has no soft part: both factors are infinite, but every t then lies at or past
    // the length, where the curve is 1, so the fill reads C(0) as 65535.
    constexpr long double kInfinity = std::numeric_limits<long double>::infinity();
    slope = RoundToFloat(slopeDenominator != 0.0L ? 2.0L / slopeDenominator : kInfinity);
    curvature = RoundToFloat(curvatureDenominator != 0.0L ? 1.0L / curvatureDenominator : kInfinity);
}

long double EaseCurve::At(long double t) const
{
    if (t < knee)
        return slope * t;
    // Past its length the curve stays at 1 (the quadratic would fall again): only a soft length
    // below one entry (R = 1 > L) reads it there.
    if (t >= length)
        return 1.0L;
    const long double r = static_cast<long double>(length) - t;
    return 1.0L - curvature * (r * r);
}

namespace {

// The column kind runs across the width and the row kind down the height, so mode 4 fades at
// column 0 and mode 5 at row 0.
struct EdgeKinds
{
    int32_t column;
    int32_t row;
};

// Column and row kinds by edge mode. Modes 3 and 8 pair no kinds: flat is the choice here.
constexpr EdgeKinds kEdgeModeKinds[11] = {
    {kEdgeFlat, kEdgeFlat},               // 0
    {kEdgeBothEnds, kEdgeBothEnds},       // 1
    {kEdgeMiddleNotch, kEdgeMiddleNotch}, // 2
    {kEdgeFlat, kEdgeFlat},               // 3 (none)
    {kEdgeStart, kEdgeFlat},              // 4
    {kEdgeFlat, kEdgeStart},              // 5
    {kEdgeEnd, kEdgeFlat},                // 6
    {kEdgeFlat, kEdgeEnd},                // 7
    {kEdgeFlat, kEdgeFlat},               // 8 (none)
    {kEdgeBothEnds, kEdgeFlat},           // 9
    {kEdgeFlat, kEdgeBothEnds},           // 10
};

}  // namespace

void ReleaseEdgeTables()
{
    FxDeleteArray(EdgeRowTable);
    FxDeleteArray(EdgeColumnTable);
    EdgeRowTable = nullptr;
    EdgeColumnTable = nullptr;
    EdgeTableRows = 0;
    EdgeTableColumns = 0;
}

bool BuildEdgeTables(int32_t edgeMode, int32_t height, int32_t width, float softness)
{
    ReleaseEdgeTables();
    height = std::max<int32_t>(height, 0);
    width = std::max<int32_t>(width, 0);
    int32_t* rows = nullptr;
    int32_t* columns = nullptr;
    try {
        rows = FxNewArray<int32_t>(static_cast<std::size_t>(height) + 1);
        columns = FxNewArray<int32_t>(static_cast<std::size_t>(width) + 1);
    } catch (const CMemoryException&) {
        FxDeleteArray(rows);
        AlertOutOfMemory();
        return false;
    }
    // The pointers are published only once both allocations have succeeded, so there is never one
    // table without the other.
    EdgeRowTable = rows;
    EdgeColumnTable = columns;
    EdgeTableRows = height + 1;
    EdgeTableColumns = width + 1;
    const EdgeKinds kinds = edgeMode >= 0 && edgeMode <= 10 ? kEdgeModeKinds[edgeMode] : EdgeKinds{kEdgeFlat, kEdgeFlat};
    FillEdgeTable(EdgeColumnTable, width, kinds.column, softness);
    FillEdgeTable(EdgeRowTable, height, kinds.row, softness);
    return true;
}

void FillEdgeTable(int32_t* table, int32_t n, int32_t kind, float softness)
{
    if (table == nullptr || n < 0)
        return;
    // Softness 1 reaches half the axis; n = 80 with softness 0.5 gives a length of 20.
    const float length = RoundToFloat(static_cast<long double>(softness) * n * 0.5L);
    const EaseCurve curve(length, 0.8f);
    // At least one entry goes through the curve, so a positive length below 1 still brings the
    // edge entry down to 0.
    const long double r = std::max(static_cast<long double>(length), 1.0L);
    auto c = [&curve](long double t) {
        // A full 1.0 scales to 65536 and is clamped to 65535.
        return std::clamp<int32_t>(TruncToInt32(65536.0L * curve.At(t)), 0, 65535);
    };
    const int32_t h = n / 2;
    // The loops share i and each resumes where the last stopped, so every entry is written once
    // even when a long soft part leaves the later loops little or nothing.
    int32_t i = 0;
    switch (kind) {
    case kEdgeFlat:
        std::fill(table, table + n + 1, 65535);
        break;
    case kEdgeBothEnds:
        // For n = 80 and length 20, entry 0 is 0, entry 8 is 29127, entries 20 to 60 are 65535 and
        // entry 80 is 0 again.
        for (; i <= n && i < r; ++i)
            table[i] = c(i);
        for (; i <= n && i < n - r; ++i)
            table[i] = 65535;
        for (; i <= n; ++i)
            table[i] = c(n - i);
        break;
    case kEdgeMiddleNotch:
        // For the same numbers h is 40: the table is full up to entry 20, falls to 0 at entry 40
        // and is full again from entry 60.
        for (; i <= n && i < h - r; ++i)
            table[i] = 65535;
        for (; i <= n && i < h; ++i)
            table[i] = c(h - i);
        for (; i <= n && i < h + r; ++i)
            table[i] = c(i - h);
        for (; i <= n; ++i)
            table[i] = 65535;
        break;
    case kEdgeStart:
        for (; i <= n && i < r; ++i)
            table[i] = c(i);
        for (; i <= n; ++i)
            table[i] = 65535;
        break;
    case kEdgeEnd:
        for (; i <= n && i < n - r; ++i)
            table[i] = 65535;
        for (; i <= n; ++i)
            table[i] = c(n - i);
        break;
    default:
        break;
    }
}
