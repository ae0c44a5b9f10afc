#include "image/lookup_table.h"

#include <cmath>

namespace {

// Storage right behind each global handle: 257 samples and the two spare entries of capacity.
int32_t gAtan16Storage[259];
int32_t gAtan8Storage[259];

// 180 / pi rounded to single precision (slightly below it): entry 256 of the 16.16 table is
// therefore 2949119, not 2949120.
constexpr long double kDegreesPerRadian = 57.2957763671875L;

void FillAtan(LookupTable& table, long double unit)
{
    if (table.filled) return;
    for (int i = 0; i <= 256; ++i) {
        long double x = static_cast<long double>(i) * 0.00390625L;
        if (x > 1.0L) x = 1.0L;
        table.data[i] = static_cast<int32_t>(std::atan(x) * kDegreesPerRadian * unit);
    }
    table.filled = 1;
    table.data[257] = table.data[256];
}

}  // namespace

LookupTable AtanTable16{257, 259, 0, gAtan16Storage};
LookupTable AtanTable8{257, 259, 0, gAtan8Storage};

void LookupTable::FillAtan16() { FillAtan(*this, 65536.0L); }

void LookupTable::FillAtan8() { FillAtan(*this, 256.0L); }

void LookupTable::Interpolate(int32_t p, int32_t* out) const
{
    *out = InterpolateEntries(data, p);
}
