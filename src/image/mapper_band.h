#pragma once
// Geometry of one band of the polygon mapper: the exact area of each pixel of a destination row
// that lies inside the shape within the band (coverage, 0..bandHeight), and the source footprint
// corners of a textured band.
#include <cstdint>

#include "image/polygon_mapper.h"

// 1 when a <= c <= b and a != b.
int InClosedSpan(float a, float b, float c);
// 1 when left <= x < right.
int InColumnBounds(int16_t left, int16_t right, float x);
// Area under an edge within a pixel part of width A and band height B, for an edge of horizontal
// run C and covered height D at the part's left boundary; *out becomes the covered height at its
// right boundary (unchanged when the edge ends inside the part).
float EdgeCoverage(float A, float B, float C, float D, float* out);
// out = p + (q - p) x t / len in both coordinates; p when len or t is 0, q when t = len.
void LerpPoint(const MapPoint& p, const MapPoint& q, MapPoint& out, float t, float len);
