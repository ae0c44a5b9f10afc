#pragma once
// Surface lighting of mapped texture pixels: a diffuse term (the normal against the direction to a
// point light), a specular term (the normal against the half-way vector between light and eye,
// shaped through a 0..100 lookup table), an optional light colour, an ambient term and a base
// factor (256 = 1.0). Only red, green and blue change; alpha never does.
#include <cstdint>

#include "image/pixel.h"

class HostServices;

// 4 x 4 matrix, m[row][column]; points are row vectors and the translation is the fourth row.
struct TransformMatrix
{
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    // out = (x, y, z, 1) x m, without perspective division; returns out.
    float* TransformPoint(float out[3], float x, float y, float z) const;
};

// The lighting record that a caller of TQXWorld::MapQuad fills; it also maps a 2-D position on the
// mapped surface to a 3-D point (SurfacePoint, by default a face of a box through the transform).
class SurfaceLight
{
  public:
    virtual float* SurfacePoint(float out[3], float a, float b);
    virtual ~SurfaceLight() = default;

    // Shading of a box-filtered sample: the surface point is the footprint's centre.
    void ShadeAreaSample(ArgbPixel& pixel, float vMin, float vLength, float hMin, float hLength);
    // Shading of a nearest-pixel sample at source position (v, h).
    void ShadeScanSample(ArgbPixel& pixel, float v, float h);
    // Face 0..5 of a box of the record's depth, width and height, transformed; (0, 0, 0) for any
    // other face. Without a transform the face point is returned untransformed.
    float* FacePoint(float out[3], float a, float b) const;

    HostServices* services = nullptr;        // asked whether the output is interlaced
    int32_t diffuse = 0;                     // scratch: diffuse term of a recently shaded pixel (any thread)
    int32_t specular = 0;                    // scratch: specular term of a recently shaded pixel (any thread)
    uint32_t diffuseScale = 0;               // diffuse term for a surface facing the light squarely
    int32_t specularScale = 0;               // multiplies the table value, 16.16
    const int32_t* specularTable = nullptr;  // indexed 0..100 by the cosine in hundredths; 102 entries
    uint8_t baseScaledSpecular = 0;
    uint8_t diffuseOn = 0;
    uint8_t specularOn = 0;
    uint8_t colouredLight = 0;
    uint8_t flat = 0;     // only the base factor, no light computation
    int32_t ambient = 0;  // added to the coloured diffuse product (65536 = 1.0)
    int32_t base = 0;     // channel factor, 256 = 1.0
    ArgbPixel lightColour;
    float lightPosition[3] = {0, 0, 0};
    float eyePosition[3] = {0, 0, 0};
    const TransformMatrix* transform = nullptr;
    const float* normal = nullptr;  // three floats; null switches the shading off
    float offsetV = 0;
    float offsetH = 0;
    int16_t face = 0;
    float depth = 0;
    float width = 0;
    float height = 0;

    // True when the mapper should shade with this record (flat alone does not count).
    bool SwitchedOn() const { return baseScaledSpecular != 0 || diffuseOn != 0 || specularOn != 0; }

  private:
    void Shade(ArgbPixel& pixel, float a, float b);
};
