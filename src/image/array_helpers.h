#pragma once
// Plain routines over number arrays for profiles, kernels, wave and angle tables. None keeps state
// or allocates; a count of 0 or less leaves every array untouched. Conversions to an integer
// truncate toward zero.
#include <cstdint>

// Among the values whose used flag is 0 and that are at most 1e20, the smallest (the first of equal
// values); marks it used and returns it. Returns 1e20 and marks nothing when none is left.
float PickSmallestUnused(const float* values, uint8_t* used, int count);

// Each value becomes the nearest multiple of step, halves away from zero (25 with step 50 gives
// 50, -25 gives -50). step is not 0. Worked in exact integer arithmetic: a float reciprocal of step
// misses such halves (25 x 0.0199999996 lies below 0.5). Results beyond int32 saturate.
void QuantizeArray(int* values, int count, int step);

// Maps each value onto n + 1 levels (n = 100 / percentStep) sampled from the array itself;
// nothing happens when count <= n. percentStep is 1..100 (above 100 every value becomes 0).
void QuantizeToLevels(int* values, int count, int percentStep);

// Scales the values so that the largest becomes scale, rounded half away from zero; every value
// becomes scale when the largest is not positive. The quotient v x scale / max is rounded as a
// real number, not truncated first ({2, 3} at scale 100 gives {67, 100}); the product is 64-bit.
void NormalizeArray(int* values, int count, int scale);

// values[i] = (weights[i] x values[i]) >> 8 (256 = full weight).
void ApplyWeights(int* values, const int* weights, int count);

// The table at |position| by linear interpolation between entry trunc(|position|) and the next,
// truncated toward zero; the entry itself (the next one is not read) when |position| is whole.
// The caller keeps |position| inside the table.
int InterpolateAt(const int* table, float position);

// Zeroes every value whose index is not a multiple of n, except the last one; n = -1 keeps all.
// n is 1 or more, or -1.
void KeepEveryNth(int* values, int count, int n);

// Zeroes every value whose index minus offset is not a multiple of n. n is 1 or more.
void KeepEveryNthFrom(int* values, int count, int n, int offset);

// a + c x (atan(tan(a x r) / k) - atan(tan(a x r))) with r the float nearest pi/180 and
// c = 57.2957763671875: the angle's part within its half-turn foreshortened by k (not 0).
void ForeshortenAngle(float* degrees, float k);

// out[i] = trunc(a[i] x (1 - x) + b[i] x x), 1 - x formed in double; out may be a. Returns count.
int CrossfadeArrays(const int* a, const int* b, int* out, int count, float x);
