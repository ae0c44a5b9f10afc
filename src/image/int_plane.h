#pragma once
// A plane of signed 32-bit integers, one value per pixel of an image: the light's edge map and the
// masks' weight buffers. Row y starts at values + y * cols.
#include <cstdint>
#include <vector>

#include "memory_exception.h"
#include "workers/band_runner.h"

class TQXWorld;
class WorkerPool;

// The kind argument of IntPlane::ApplyThreshold; any other number passes the scaled value through.
enum class ThresholdKind : int { Positive = 0, Negative = 1, Absolute = 2 };

// Made with the class library's allocator (new raises its memory exception on failure).
class IntPlane : public CObject
{
  public:
    // How the values' block is made. Zeroed: values start at 0, so that a plane some operation left
    // unwritten reads as "no edge". Unset: nothing is cleared; the owner writes every value before
    // use (or calls Clear). WithSpare: unset, and the same block also holds `spare`, rows x cols
    // more values for the owner's frame-sized scratch.
    enum class Storage { Zeroed, Unset, WithSpare };
    IntPlane(int rows, int cols, bool interlaced, bool allRowsOpen, Storage storage = Storage::Zeroed);
    ~IntPlane();
    IntPlane(const IntPlane&) = delete;
    IntPlane& operator=(const IntPlane&) = delete;

    // v = max(r, 0) with s = (scale * v) >> 12 and r = s - t, -t - s, |s| - t or s by kind. With a
    // pool the rows run in bands (the values are the same).
    void ApplyThreshold(int scale, int threshold, ThresholdKind kind, WorkerPool* pool = nullptr);
    // The same rule in 64 bits throughout; ApplyThreshold takes 32 bits when nothing can overflow.
    void ApplyThresholdReference(int scale, int threshold, ThresholdKind kind);
    // Separable box blur with a fractional radius in pixels (radius >= 0, values 0..4095). With a
    // pool the row pass runs in bands of rows, then the column pass in bands of output rows (the
    // values are the same).
    // lentScratch, when given, holds rows x cols values that the blur may overwrite: its row pass
    // writes there instead of into a block of its own.
    void BoxBlur(float radius, WorkerPool* pool = nullptr, int32_t* lentScratch = nullptr);
    // The same blur by the plain 64-bit running sums; BoxBlur takes 32-bit vectorised passes when
    // the values are small enough that no sum can differ, and must match this byte for byte.
    void BoxBlurReference(float radius);
    // Shows the plane as grey: grey = clamp((gain * value) >> 8, 0, 255), alpha 255.
    void WriteGrey(TQXWorld* out, int gain);
    // Sets every value to 0; with a pool the rows run in bands.
    void Clear(WorkerPool* pool = nullptr);
    // Sets to 0 every value outside rows [firstRow, endRow) x columns [0, columns): what a filter
    // that wrote only those left of other contents.
    void ClearOutside(int firstRow, int endRow, int columns);

    // The two passes of BoxBlur: rows of values into scratch, column of scratch into values.
    void BlurRows(int taps, int fraction);
    void BlurColumn(int taps, int fraction, int column);

    int32_t* Row(int y) { return values + static_cast<int64_t>(y) * cols; }
    const int32_t* Row(int y) const { return values + static_cast<int64_t>(y) * cols; }

    // The window of one blur line (the .cpp says how it weighs).
    struct BlurWindow
    {
        int32_t taps = 0;
        int32_t a = 0;
        int32_t g = 256;
        int64_t reciprocal = 0;  // only meaningful when the interior is not empty
    };
    // The window of a line of this length for taps and fraction (taps cut to half the line).
    static BlurWindow MakeBlurWindow(int taps, int fraction, int length);
    // Whether the 32-bit passes serve a line of this window over values within +-maxAbs; the
    // 64-bit running sums serve the others (the values are the same). The line's length plays no
    // part: only the window sums and their products with the reciprocal must fit.
    static bool BlurFits32(const BlurWindow& window, int64_t maxAbs);

    // ApplyThreshold and then BoxBlur in bands of rows, for an owner that makes the rows in bands
    // and finishes each band while it is still in cache (the light's edge map): every line the
    // band's outputs reach goes through Line, then ColumnsOfBand writes the band's rows of the
    // plane. The same values as the two passes over the whole plane.
    class ThresholdThenBlur
    {
      public:
        ThresholdThenBlur(IntPlane& plane, int scale, int threshold, ThresholdKind kind, float radius);
        ThresholdThenBlur(const ThresholdThenBlur&) = delete;
        ThresholdThenBlur& operator=(const ThresholdThenBlur&) = delete;

        bool Blurs() const { return blurs; }
        // Rows the column pass of a band of outputs [first, end) reads beyond it on each side:
        // lines [first - reach, end + reach) within the plane (0 without a blur).
        int32_t ColumnReach() const { return blurs ? columnWindow.taps + 1 : 0; }
        // One line of the plane's width: thresholded in place, then row-blurred into out (another
        // buffer) with a blur; without one out receives the thresholded values (out may be line
        // then). On band slot `slot`; answers the largest |value| of the thresholded line.
        int64_t Line(int32_t slot, int32_t* line, int32_t* out);
        // The plane's rows [first, end) from the finished lines [lo, lo + n) at lines (line y at
        // lines + (y - lo) x cols), which hold every line the band reaches; maxAbs bounds their
        // values. Without a blur the lines are copied.
        void ColumnsOfBand(const int32_t* lines, int32_t lo, int32_t first, int32_t end, int64_t maxAbs);

      private:
        IntPlane& plane;
        int scale;
        int threshold;
        ThresholdKind kind;
        bool blurs;
        BlurWindow rowWindow;
        BlurWindow columnWindow;
        SlotScratch<int32_t> prefixes;
    };

  private:
    void BoxBlurPasses(float radius, bool reference, WorkerPool* pool, int32_t* lentScratch = nullptr);

  public:
    int32_t* values = nullptr;
    int32_t* spare = nullptr;  // WithSpare only: inside the values' block, not freed on its own
    int32_t* scratch = nullptr;
    uint8_t* rowOpen = nullptr;
    int32_t* rowStart = nullptr;
    int32_t* rowEnd = nullptr;
    int32_t rows = 0;
    int32_t cols = 0;
    uint8_t interlaced = 0;
    uint8_t ready = 0;
    uint8_t allRowsOpen = 0;
};
