#pragma once
// The owning forms of LookupTable: the storage (capacity = count + 2 entries) lies in a block the
// table owns, not behind the handle. OffsetLookupTable adds the 24.8 position that entry 0 stands
// for, and the cone light's three gel projection fills.
#include <cstdint>

#include "image/lookup_table.h"

class SpanShape;

class OwnedLookupTable : public LookupTable
{
  public:
    // count entries plus two spares, zero-filled. A missing block is shown with AlertOutOfMemory and
    // leaves ok 0 and data null (a count below 0 is taken as 0).
    explicit OwnedLookupTable(int32_t countIn);
    // Frees the storage.
    virtual ~OwnedLookupTable();
    OwnedLookupTable(const OwnedLookupTable&) = delete;
    OwnedLookupTable& operator=(const OwnedLookupTable&) = delete;

    int32_t* storage = nullptr;  // owned; data points at it
    uint8_t ok = 0;
};

class OffsetLookupTable : public OwnedLookupTable
{
  public:
    explicit OffsetLookupTable(int32_t countIn) : OwnedLookupTable(countIn) {}

    // The value at position p (24.8): p' = p - startOffset, i = p' >> 8, f = p' & 255,
    // T[i] + ((f x (T[i + 1] - T[i])) >> 8). Indices before the table read entry 0 and beyond it the
    // last entry, so a position just outside the range the table was sized for stays in bounds.
    int32_t At(int32_t p) const;
    // The same without the offset (the circle-width table is indexed by the gel row directly).
    int32_t AtDirect(int32_t p) const;

    // Gel row coordinate (24.8) by the distance along the light's direction from the point below
    // the light: entry i = trunc(256 x (atan2(start + i, H) - tilt) x gelHeight / coneAngle).
    void FillGelRows(float start, const SpanShape& shape, int32_t gelHeight);
    // Gel columns per output pixel across the direction (16.16) by the distance along the direction
    // from the ellipse centre: 0 beyond the ellipse's ends, else 65536 x gelWidth / chord.
    void FillLateralScale(float start, const SpanShape& shape, int32_t gelWidth);
    // The width of the gel's inscribed circle at each gel row as a fraction of its diameter (16.16).
    void FillCircleWidths(float gelHeight);

    int32_t startOffset = 0;  // 24.8: the position entry 0 stands for
};
