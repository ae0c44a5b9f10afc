#pragma once
// The Wedge mask's per-grid-line table. Grid line y is the horizontal line at the top of pixel row y
// (line height is the bottom of the last row); each line stores at most two stretches that lie in a
// soft band, as float x positions where the boundary rays cross it.
#include <cstdint>

// Class of a point of a grid line or of a pixel.
enum class WedgeClass : int32_t { Inside = 0, Outside = 1, Band = 2, Boundary = 3 };

// The stretch of one grid line in a soft band; +1e20 / -1e20 stand for a crossing infinitely far to
// the right / left. code is the band code 1..8 (the classes on both sides of the band).
struct WedgeBand
{
    int32_t code = 0;
    float start = 0.0f;  // points at x >= start are in the band
    float end = 0.0f;    // points at x >= end are past it
};

// A run of pixels of one class ending before x = end; also the answer of WedgeLineRecord::ClassAt
// (class at x and the x at which it may next change).
struct WedgeRun
{
    int32_t cls = 0;  // a WedgeClass value
    int32_t end = 0;
};

// The outer crossing of a grid line within one pixel column: kind 0 none, 1 Outside on the left and
// a band on the right, 2 a band on the left and Outside on the right.
struct WedgeCrossing
{
    int32_t kind = 0;
    float x = 0.0f;
};

struct WedgeLineRecord
{
    uint8_t allInside = 1;
    uint8_t allOutside = 0;
    uint8_t allBand = 0;
    int32_t bandCount = 0;
    WedgeBand bands[2];

    // Class of the line at x (clamped ends: out.end <= width).
    void ClassAt(WedgeRun* out, int32_t x, int32_t width) const;
    void FindOuterCrossing(WedgeCrossing* out, int32_t x) const;
};

// Class of a pixel from its four corners (top-left, top-right, bottom-left, bottom-right).
int32_t MergeCornerClasses(const int32_t* a, const int32_t* b, const int32_t* c, const int32_t* d);

// Room that SelectrixMask::ScanWedgeSpans needs. Two lines of two bands give at most eight change
// points, each splitting a run at most twice, so 17 runs always suffice.
inline constexpr int32_t kWedgeRunCapacity = 32;
