#pragma once
// The AVX2 forms of the inner loops of the ARGB box blurs and the compass convolution. Each does
// the integer arithmetic of the plain loop it stands in for, element for element, over the longest
// prefix of its range that fills whole vectors, and returns where it stopped: the caller's plain
// loop does the rest. Call only when UseAvx2() (image/cpu_features.h).
#include <cstdint>

#include "image/pixel.h"

// Row pass interior, channels interleaved (m = 4 j + c), for m from m0 while m + 8 <= m1:
//   whole:      out[m] = (reciprocal x (prefix[m + up] - prefix[m - down]) + bias) >> 16
//   fractional: s = 256 (prefix[m + up] - prefix[m - down]) + a (in[m - side] + in[m + side]),
//               out[m] = (reciprocal x s + bias) >> 23
int BoxRowInteriorAvx2(const int32_t* prefix, const uint8_t* in, uint8_t* out, int m0, int m1, int up, int down,
                       int side, int32_t a, int32_t reciprocal, int32_t bias, bool fractional);

// Column pass interior, one image row of byte lanes k from 0 while k + 8 <= lanes:
//   whole (enterFull = the entering row, leaveFull = the leaving one):
//     acc[k] += 256 (enterFull[k] - leaveFull[k]); out[k] = (reciprocal x (acc[k] >> 8) + bias) >> 16
//   fractional (g = 256 - a):
//     acc[k] += g enterFull[k] + a enterEnd[k] - a leaveEnd[k] - g leaveFull[k];
//     out[k] = (reciprocal x acc[k] + bias) >> 23
int BoxColumnStepAvx2(int32_t* acc, const uint8_t* enterFull, const uint8_t* enterEnd, const uint8_t* leaveEnd,
                      const uint8_t* leaveFull, uint8_t* out, int lanes, int32_t a, int32_t reciprocal, int32_t bias,
                      bool fractional);

// out[x] = channel value (0 Alpha, 1 Luma (77 R + 150 G + 29 B) >> 8, 2 Red, 3 Green, 4 Blue) of
// row[x], x from 0 while x + 8 <= count.
int ChannelRowAvx2(const ArgbPixel* row, int count, int channel, int32_t* out);

// out[x] = w0 l0[x] + w1 l0[x + 1] + w2 l0[x + 2] + w3 l1[x] + ... + w8 l2[x + 2], x from 0 while
// x + 8 <= count.
int ConvolveRow3x3Avx2(const int32_t* l0, const int32_t* l1, const int32_t* l2, const int32_t* weights,
                       int32_t* out, int count);

// The row pass's prefix sums of four interleaved channels: prefix[4 (i + 1) + c] = the sum of
// channel c over pixels 0 .. i for every i < length, prefix[0 .. 3] = 0.
void BoxRowPrefixAvx2(const uint8_t* in, int length, int32_t* prefix);
