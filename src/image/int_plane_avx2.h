#pragma once
// The AVX2 forms of IntPlane's inner loops. Each does the integer arithmetic of the plain loop it
// stands in for over the longest prefix of its range that fills whole vectors and returns where it
// stopped; the caller's plain loop does the rest. Call only when UseAvx2() (image/cpu_features.h).
#include <cstddef>
#include <cstdint>

// prefix[i + 1] = in[0] + ... + in[i] for i < length (32-bit sums), prefix[0] = 0.
void PlanePrefixAvx2(const int32_t* in, int length, int32_t* prefix);

// Row pass interior, j from j0 while j + 8 <= j1:
//   out[j] = (reciprocal x (256 (prefix[j + T] - prefix[j - T + 1]) + a (in[j - T] + in[j + T]))) >> 19
int PlaneRowInteriorAvx2(const int32_t* prefix, const int32_t* in, int32_t* out, int j0, int j1, int taps, int32_t a,
                         int32_t reciprocal);

// Column pass interior, one plane row of lanes k from 0 while k + 8 <= lanes (g = 256 - a):
//   acc[k] += g enterFull[k] + a enterEnd[k] - a leaveEnd[k] - g leaveFull[k];
//   out[k] = (reciprocal x acc[k]) >> 19
int PlaneColumnStepAvx2(int32_t* acc, const int32_t* enterFull, const int32_t* enterEnd, const int32_t* leaveEnd,
                        const int32_t* leaveFull, int32_t* out, int lanes, int32_t a, int32_t reciprocal);

// The largest and smallest of v[0 .. count) from i = 0 while i + 8 <= count, folded into hi and lo.
std::size_t PlaneMaxMinAvx2(const int32_t* v, std::size_t count, int32_t& hi, int32_t& lo);

// The 32-bit threshold rule v = max(rule((scale x v) >> 12), 0) with rule s - t (kind 0), -t - s
// (kind 1), |s| - t (kind 2) or s (any other), from i = 0 while i + 8 <= count.
std::size_t PlaneThresholdAvx2(int32_t* v, std::size_t count, int32_t scale, int32_t t, int kind);
