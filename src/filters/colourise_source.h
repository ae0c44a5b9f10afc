#pragma once
// Which value of a source pixel the colourising row kernel looks up in the processor's three tables
// (MaskRowProcessor::colouriseSource holds it as an int32). Luma is (77 r + 150 g + 29 b) >> 8.
// Any value above InverseBlue writes nothing.
#include <cstdint>

enum class ColouriseSource : int32_t {
    Luma = 0,
    Red = 1,
    Green = 2,
    Blue = 3,
    InverseLuma = 4,   // 255 - luma
    InverseRed = 5,    // 255 - red
    InverseGreen = 6,  // 255 - green
    InverseBlue = 7,   // 255 - blue
};
