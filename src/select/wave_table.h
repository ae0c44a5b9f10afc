#pragma once
// One period of a wave shape sampled once per whole degree in 16.16 fixed point (65536 = 1.0), so
// that code walking round a circle reads a wave value by angle without a trigonometric call.
#include <cstdint>

struct WaveTable
{
    uint8_t built = 0;
    // value[i] is the shape at i mod 360 degrees; value[360] = value[0] and value[361] = value[1], so
    // an interpolation between entries i and i + 1 (i <= 360) stays in the table.
    int32_t value[362] = {};
};

// Fills the table with shape 0..24 (0, negative and above 24 are the sine) unless it is built
// already and rebuild is 0. A built table does not record its shape.
void MakeWaveTable(WaveTable* table, int32_t shape, int32_t rebuild);

// The one shared sine table, empty at load; the Oval and Wedge masks and the ellipse spans build it
// with shape 0 and no rebuild.
extern WaveTable SineWaveTable;
