#pragma once
// The built-in bitmap font of the device-context layer.
#include <cstdint>

// Rows of the 5 x 9 glyphs for characters 32 to 126, one byte a row (bit 4 = leftmost column);
// rows 0 to 6 stand above the baseline, rows 7 and 8 below it.
extern const uint8_t kGlyphRows[95][9];
