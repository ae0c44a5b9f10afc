#pragma once
// 1-D filters run along every row or every column of an image: SeparableFilter convolves a Kernel1D
// with exact normalisation at the line ends; StepKernelFilter gets the same result with running box
// sums for kernels that rise in steps toward their centre, optionally weighting colour by alpha.
//
// Normalisation: a reciprocal R = (1 << shift) / s and a remainder B = ((1 << shift) - R x s) x 255
// for a tap sum s (0 counts as 1), shift 23 without negative taps (all four bytes (R x sum + B) >> 23,
// so white stays 255), 16 with one (colour clamped to 0..255, alpha 255). Near a line end only the
// taps inside the line count, and the normaliser is that of those taps.
//
// Threads: with the services' own worker pool (HostServices::ownPool) a pass posts one LineJob per
// line and waits for every reply; each job writes only its own destination line and reads only the
// source, so source and destination must be different images.
#include <cstdint>
#include <vector>

#include "image/pixel.h"

class HostServices;
class TQXWorld;
class Kernel1D;

class SeparableFilter
{
  public:
    // The tables are built from the kernel (not owned; it must outlive the filter). A kernel of
    // length 0 leaves the filter ready but without tables: its passes still walk the lines.
    SeparableFilter(HostServices* host, const Kernel1D* kernel, Rect bounds);
    virtual ~SeparableFilter();
    SeparableFilter(const SeparableFilter&) = delete;
    SeparableFilter& operator=(const SeparableFilter&) = delete;

    // Every row from bounds top to bottom (columns: bounds left to right), inline or on the pool.
    // Progress (0, 0) is asked before every 64th line, and inline also after it; a non-zero answer
    // stops the pass (lines already posted still finish). A job array that cannot be had shows the
    // out-of-memory alert and clears ready.
    void RunRows(TQXWorld* source, TQXWorld* destination);
    void RunColumns(TQXWorld* source, TQXWorld* destination);

    // One line of the pass (image row or column index).
    virtual void RowPass(TQXWorld* source, TQXWorld* destination, int row);
    virtual void ColumnPass(TQXWorld* source, TQXWorld* destination, int column);

    int32_t reciprocal = 0;
    int32_t remainder255 = 0;
    uint8_t allNonNegative = 1;
    int32_t shift = 23;
    int32_t premultiplied = 0;
    HostServices* host = nullptr;
    const Kernel1D* kernel = nullptr;
    uint8_t ready = 0;
    int32_t leftCount = 0;  // taps before the centre
    std::vector<int32_t> leftRemainder, leftReciprocal;
    Rect bounds;
    int32_t rightCount = 0;  // taps after the centre
    std::vector<int32_t> rightRemainder, rightReciprocal;

  protected:
    void RunLines(TQXWorld* source, TQXWorld* destination, bool columns);
    // The plain convolution of one line of n pixels (strides in bytes) from `in` into `out`; with
    // premultiplied set (and no negative tap) colour is weighted by alpha as in the step bodies.
    void ConvolveLine(const ArgbPixel* in, int32_t inStride, ArgbPixel* out, int32_t outStride,
                      int32_t n) const;
    // Reciprocal and remainder of the taps [t0, t1]: a border table when one covers exactly those
    // taps, else computed (a line shorter than the kernel clips both ends).
    void PartialNormaliser(int32_t t0, int32_t t1, int32_t& rec, int32_t& rem) const;
    // Writes one output pixel from its four sums and the normaliser.
    void Store(ArgbPixel& out, const int64_t sums[4], int32_t rec, int32_t rem) const;
    void StorePremultiplied(ArgbPixel& out, int64_t alphaSum, const int64_t colourSums[3], int32_t rec,
                            int32_t rem) const;

    int32_t tapTotal = 0;          // taps of the kernel (0 for an empty one)
    int32_t tapsBeforeCentre = 0;  // window position of the plain convolution (leftCount as built)
    std::vector<int64_t> prefix;   // prefix[t] = sum of taps [0, t)
};

// Steps: walking the taps from the first (previous value 0), each tap that differs from the previous
// one adds a step (delta, start index, end index length - 1 - index). The output is the sum over the
// steps of delta x the box sum over positions p - centre + start .. p - centre + end inside the line;
// for a symmetric kernel this equals the convolution with the taps.
class StepKernelFilter : public SeparableFilter
{
  public:
    static constexpr int32_t kStepCapacity = 2000;
    static constexpr int32_t kMaxSteps = 50;

    // premultiplied: colour weighted by alpha (an output whose alpha sum is 0 is ClearPixel).
    // Raises CMemoryException when the step arrays cannot be had.
    StepKernelFilter(HostServices* host, const Kernel1D* kernel, Rect bounds, int premultiplied);
    ~StepKernelFilter() override;

    // The base passes behind the step-count guard: with more than 50 steps the box sums would cost
    // more than the taps, so such a filter runs the plain convolution instead (same bytes for the
    // symmetric kernels that build step filters; a premultiplied one then weighs colour as the
    // steps would). Returns 1 when the step bodies ran, 0 when the convolution stood in.
    int RunRows(TQXWorld* source, TQXWorld* destination);
    int RunColumns(TQXWorld* source, TQXWorld* destination);

    void RowPass(TQXWorld* source, TQXWorld* destination, int row) override;
    void ColumnPass(TQXWorld* source, TQXWorld* destination, int column) override;

    int32_t stepCount = 0;  // steps of the kernel (only the first kStepCapacity are stored)
    int32_t* stepDelta = nullptr;
    int32_t* stepStart = nullptr;
    int32_t* stepEnd = nullptr;

  private:
    void StepLine(const ArgbPixel* in, int32_t inStride, ArgbPixel* out, int32_t outStride, int32_t n) const;
    void PremultipliedLine(const ArgbPixel* in, int32_t inStride, ArgbPixel* out, int32_t outStride,
                           int32_t n) const;
};
