#pragma once
// The framework's table of precomputed 32-bit values, and the two shared arctangent tables.
// A table is a small handle (count, capacity = count + 2, filled flag, data pointer); the storage of
// the global tables lies right behind the handle in static memory.
#include <cstdint>

// t[i] + ((f * (t[i+1] - t[i])) >> 8) with i = p >> 8 and f = p & 255 (p >= 0, in 1/256 of an
// entry); entry i + 1 is read even when f is 0. The step is widened so that steep neighbours cannot
// overflow the product.
inline int32_t InterpolateEntries(const int32_t* t, int32_t p)
{
    const int32_t i = p >> 8;
    const int32_t f = p & 255;
    const int64_t step = static_cast<int64_t>(t[i + 1]) - t[i];
    return static_cast<int32_t>(t[i] + ((f * step) >> 8));
}

struct LookupTable
{
    int32_t count = 0;
    int32_t capacity = 0;
    uint8_t filled = 0;
    int32_t* data = nullptr;

    // Entries 0..256: the angle whose tangent is i / 256, in 16.16 degrees (0 to 45); entry 257
    // repeats entry 256. Does nothing once the table is filled.
    void FillAtan16();
    // The same in 24.8 degrees.
    void FillAtan8();

    // out = t[i] + ((f * (t[i+1] - t[i])) >> 8) with i = p >> 8 and f = p & 255 (p in 1/256 of an
    // entry). Entry i + 1 is read even when f is 0, so the table holds one entry beyond the last index
    // a caller reaches.
    void Interpolate(int32_t p, int32_t* out) const;
};

// Count 257, capacity 259, not filled at load; filled on first use on the calling thread.
extern LookupTable AtanTable16;  // read by the wedge masks
extern LookupTable AtanTable8;   // filled by the ellipse span shape
