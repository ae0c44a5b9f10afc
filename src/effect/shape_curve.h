#pragma once
// The light's shape curve S(t): t from 0 (the light's outer end) to 1 (full light) to a 16.16
// factor. Below a shape of 0.25 it blends an S-shaped spline through eleven knots with the straight
// line (shape 0: the spline; 0.25: the line); from 0.25 on it is t^e with e = 1 + 4u + 16u^2,
// u = shape - 0.25 (e = 13 at shape 1, 57 at shape 2). The band light tabulates it once per frame.
#include <cstdint>

class WorkerPool;

// Uniform Catmull-Rom spline over n knots, x in 0..1 spread over the n - 3 segments between knots 1
// and n - 2 (x is clamped into 0..1, a NaN counts as 0). Fewer than four knots: writes
// "Spline has too few knots.\n" to stderr and gives 0.
long double CatmullRomSpline(float x, int32_t n, const float* knots);

// trunc(65536 x clamp(CatmullRomSpline(t, 11, knots), 0, 1)).
int32_t SplineShapeValue(float t, const float* knots);

// True when shape counts as below 0.25: its float32 bits compared with those of 0.25 as signed
// 32-bit integers (so every negative shape is below).
bool ShapeBelowQuarter(float shape);

// The exponent 1 + 4u + 16u^2 of the power curve (u = shape - 0.25), in the order the tables use.
long double ShapeExponent(float shape);

// S as the tables compute it (t in the caller's precision): below 0.25
// trunc(spline x b + trunc(65536 t) x a) with a = 4 shape, b = 1 - a; else trunc(65536 t^e).
int32_t ShapeTableValue(float shape, long double t, const float* knots);

// S as the Luma Gel falloff evaluates it per pixel: below 0.25
// trunc((trunc(65536 t) x shape + spline x (0.25 - shape)) x 4); else trunc(65536 t^e).
int32_t ShapeDirectValue(float shape, float t, const float* knots);

// The 1026-entry cross-profile table: entry i = ShapeTableValue(shape, i / 1024), entry 1025 = 1024.
// With a pool the entries are filled in bands (the same values).
void FillShapeTable(int32_t* table1026, float shape, const float* knots, WorkerPool* pool = nullptr);

// The falloff table of count + 2 entries: entry i (0..count) is the factor i pixels behind the light
// centre for a falloff of length256 (24.8): t = (length256 - 256 i) / length256, 0 at t <= 0, 65536 at
// t >= 1, else ShapeTableValue; entry count + 1 repeats entry count. With a pool, in bands.
void FillFalloffTable(int32_t* table, int32_t count, int32_t length256, float shape, const float* knots,
                      WorkerPool* pool = nullptr);
