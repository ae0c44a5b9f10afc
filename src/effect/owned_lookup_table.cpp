#include "effect/owned_lookup_table.h"

#include <algorithm>
#include <cmath>

#include "effect/light_math.h"
#include "effect/light_renderer.h"
#include "host/messages.h"
#include "memory_exception.h"

OwnedLookupTable::OwnedLookupTable(int32_t countIn)
{
    count = std::max<int32_t>(countIn, 0);
    capacity = count + 2;
    filled = 0;
    try {
        storage = FxNewArray<int32_t>(static_cast<std::size_t>(capacity));
    } catch (const CMemoryException&) {
        storage = nullptr;
        AlertOutOfMemory();
        ok = 0;
        data = nullptr;
        return;
    }
    data = storage;
    ok = 1;
}

OwnedLookupTable::~OwnedLookupTable()
{
    FxDeleteArray(storage);
}

int32_t OffsetLookupTable::AtDirect(int32_t p) const
{
    if (data == nullptr || count <= 0)
        return 0;
    const int32_t i = p >> 8;
    if (i < 0)
        return data[0];
    if (i > count - 1)
        return data[count - 1];
    const int32_t f = p & 255;
    // Entry count (a spare) is read at the last index: the fills set it.
    const int64_t step = int64_t{data[i + 1]} - data[i];
    return SaturateToInt32(data[i] + ((f * step) >> 8));
}

int32_t OffsetLookupTable::At(int32_t p) const
{
    return AtDirect(SaturateToInt32(int64_t{p} - startOffset));
}

namespace {

// The two spares behind the computed entries repeat the last one, so the interpolation at the
// table's end reads a defined neighbour.
void FillSpares(LookupTable& table)
{
    if (table.data == nullptr || table.count <= 0)
        return;
    table.data[table.count] = table.data[table.count - 1];
    table.data[table.count + 1] = table.data[table.count - 1];
}

}  // namespace

void OffsetLookupTable::FillGelRows(float start, const SpanShape& shape, int32_t gelHeight)
{
    if (data == nullptr)
        return;
    startOffset = TruncToInt32(256.0L * start);
    const long double h = shape.lightHeight;
    const long double tilt = shape.tiltRad;
    const long double cone = shape.coneAngleRad;
    for (int32_t i = 0; i < count; ++i) {
        const long double angle = std::atan2(static_cast<long double>(start) + i, h) - tilt;
        // A cone without width spans no gel rows.
        data[i] = cone != 0.0L ? TruncToInt32(256.0L * angle * gelHeight / cone) : 0;
    }
    FillSpares(*this);
    filled = 1;
}

void OffsetLookupTable::FillLateralScale(float start, const SpanShape& shape, int32_t gelWidth)
{
    if (data == nullptr)
        return;
    startOffset = TruncToInt32(256.0L * start);
    const long double b = 0.25L * static_cast<long double>(shape.majorAxis) * shape.majorAxis;
    const long double minor = shape.minorAxis;
    for (int32_t i = 0; i < count; ++i) {
        const long double d = static_cast<long double>(start) + i;
        const long double w = b > 0.0L ? 1.0L - d * d / b : -1.0L;
        const long double chord = w < 0.0L ? 0.0L : minor * std::sqrt(w);
        // A chord of length 0 (the ellipse's very ends) maps to the gel's centre column, as w < 0 does.
        data[i] = chord > 0.0L ? TruncToInt32(65536.0L * gelWidth / chord) : 0;
    }
    FillSpares(*this);
    filled = 1;
}

void OffsetLookupTable::FillCircleWidths(float gelHeight)
{
    if (data == nullptr)
        return;
    const long double d = 0.5L * gelHeight;
    const int32_t n = std::min<int32_t>(TruncToInt32(gelHeight), count);
    if (count > 0)
        data[0] = 0;
    for (int32_t i = 1; i < n; ++i) {
        const long double r = d - i;
        data[i] = TruncToInt32(65536.0L * std::sqrt(std::max(d * d - r * r, 0.0L)) * (1.0L / d));
    }
    for (int32_t i = std::max<int32_t>(n, 1); i < count; ++i)
        data[i] = 0;
    // The spares: the circle's width past its last row is 0.
    data[count] = 0;
    data[count + 1] = 0;
    filled = 1;
}
