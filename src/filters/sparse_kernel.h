#pragma once
// The rotated form of ConvolutionKernel: a 1-D kernel laid along a line at an angle, kept as its
// non-zero taps (kernel row, kernel column, weight), and its line pass over whole images.
#include <cstdint>

#include "filters/edge_light_filter.h"

class HostServices;
class TQXWorld;
struct PixelSum;

class RotatedConvolutionKernel : public ConvolutionKernel
{
  public:
    // kernel: the 1-D taps (read during construction only); angle in radians; oneSided shifts the
    // kernel to one side of the pixel; bounds from the caller when boundsGiven, else those of the
    // bounds image, whose size also fixes the image edges. The pixel's own weight is never 0.
    RotatedConvolutionKernel(HostServices* host, const Kernel1D* kernel, float angleRadians, bool interlaced,
                             TQXWorld* boundsImage, bool oneSided, bool boundsGiven, Rect bounds,
                             int premultiplied);
};

// The kernel's sparse taps over every row of its bounds from source into destination, on the
// services' own worker pool when there is one (one KernelLineJob per row), else inline. Progress
// (0, 0) before every 16th row (inline also after it); a non-zero answer stops the pass. Without the
// sum column: the out-of-memory alert, destination untouched.
void RunSparse(ConvolutionKernel& kernel, TQXWorld* source, TQXWorld* destination);

// One destination row y: the sums of the taps over the bounds' columns (sums holds one PixelSum
// per bounds-image column), normalised and stored; columns outside the bounds copy the source row.
void ApplyKernelLine(const ConvolutionKernel& kernel, const TQXWorld* source, ArgbPixel* destinationRow,
                     int y, PixelSum* sums);
