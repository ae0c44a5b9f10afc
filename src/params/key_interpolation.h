#pragma once
// Interpolation between two key records at a position t (0 at a, 1 at b; t is not clamped). Both write
// the output record's value only.
#include "params/key_record.h"

// Numbers, in extended precision: a cubic Bezier when either end is of kind 8 (the tangents of the
// kind-8 ends give the inner control points), else by a's kind: 0 and 5 linear, 4 hold, 6 ease in,
// 7 ease out; for kinds 1..3 and above 8 the output keeps its value.
void InterpolateKeyValue(KeyRecord& out, const KeyRecord& a, const KeyRecord& b, float t);

// Colours: t shaped by a's kind (4 gives 0, 6 t squared, 7 1 - (t - 1) squared, others t), then per
// channel a + trunc((b - a) x t), kept within 0..255; alpha is a's alpha.
void InterpolateKeyColor(KeyRecord& out, const KeyRecord& a, const KeyRecord& b, float t);
