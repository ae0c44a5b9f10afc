#pragma once
// The two by-value records that carry the light's settings from the render into the light, and the
// light's enumerations. Lengths are in pixels of the frame being rendered, angles in degrees,
// percentages of "Intensity" and "Apply Mix" scaled by 2.56 (256 = 100 %).
#include <cstdint>

#include "filters/edge_light_filter.h"  // EdgeChannel: "Edges from", 0-based (the edge filter's own)
#include "image/pixel.h"

// "Gel/Matte" popup, 0-based.
enum class GelMode : int32_t { None = 0, Gel = 1, Matte = 2, LumaGel = 3, LumaMatte = 4 };
// How the gel layer is read: bilinear at the host's high quality, nearest otherwise. Resampled (0)
// belongs to the cone light, which reads a gel resampled to the output.
enum class SampleMode : int32_t { Resampled = 0, Bilinear = 1, Nearest = 2 };

// Band geometry and edge light.
struct LightParams {
    float centerY = 0.0f;          // "Light Center" y x frame height
    float centerX = 0.0f;          // "Light Center" x x frame width
    float direction = 0.0f;        // "Direction", degrees, as the angle parameter reports it
    float coneHalfWidth = 0.0f;    // "Cone Width" x frame width x 0.5 / host width
    float centerFraction = 0.0f;   // "Center %" x 0.01
    float shape = 0.0f;            // "Shape" x 0.01 (0..2)
    uint8_t viewEdgesOnly = 0;     // "View Edges Only"
    float falloffDistance = 100.0f;  // "Falloff Distance" as read, 0..100; 100 = no falloff
    EdgeChannel edgeChannel = EdgeChannel::Alpha;  // "Edges from"
    float edgeDirection = 0.0f;    // the same value as direction
    float edgeIntensity = 0.0f;    // "Edge Intensity" as read, 0..500
    float edgeThreshold = 0.0f;    // "Edge Threshold" as read, 0..100
    float edgePreBlur = 0.0f;      // "Edge Pre Blur" x frame width / host width
    float edgePostBlur = 0.0f;     // "Edge Post Blur" x frame width / host width
};

// Colour, strength and blending.
struct LightBlendParams {
    ArgbPixel lightColor;          // "Light Color"; the light always uses alpha 255
    float ambient = 100.0f;        // "Ambient Light" as read, 0..100 (100: no dimming)
    float intensity = 256.0f;      // "Intensity" x 2.56
    int32_t applyMode = 0;         // ClampApplyMode of the "Apply Mode" item, 0..22
    float mix = 256.0f;            // "Apply Mix" x 2.56
    uint8_t shadowTransparent = 0; // "Shadow Transparent"
    GelMode gelMode = GelMode::None;  // "Gel/Matte"
};
