#pragma once
// Separable box blurs of ARGB images, one pass along rows and one along columns, each a running sum
// so that the cost per pixel does not depend on the radius.
//
// Window rule of every pass, along one line of length L: a whole radius r averages the positions
// within r that lie inside the line; a fractional blur (taps n >= 1, fraction f 0..255) weighs the
// positions within n - 1 by 256 and the two at distance n by f, and divides by the weight present.
// The radius (or taps) is first capped at L / 2; a line of length 1 is copied. Outputs whose window
// is incomplete are divided exactly (clamped to 0..255); interior outputs use a 16-bit (whole) or
// 23-bit (fractional) reciprocal with a bias that keeps 255 at 255. A row pass's interior ends at
// L - r - 1, a column pass's at L - r - 2 (its output L - r - 1 divides exactly).
//
// The pass is named by the image it writes or reads first, as the framework calls it; source and
// destination must be different images; only the area common to both is touched.
#include <cstdint>

#include "image/pixel.h"

class TQXWorld;
class WorkerPool;

// Four 32-bit channel accumulators in the byte order of ArgbPixel.
struct PixelSum
{
    int32_t alpha = 0;
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;

    void Load(const ArgbPixel& p)
    {
        alpha = p.alpha;
        red = p.red;
        green = p.green;
        blue = p.blue;
    }
    void Assign(const PixelSum& other) { *this = other; }
    PixelSum ShiftLeft(int s)
    {
        alpha <<= s;
        red <<= s;
        green <<= s;
        blue <<= s;
        return *this;
    }
    void Add(const ArgbPixel& p)
    {
        alpha += p.alpha;
        red += p.red;
        green += p.green;
        blue += p.blue;
    }
    void AddWeighted(const ArgbPixel& p, int32_t w)
    {
        alpha += w * p.alpha;
        red += w * p.red;
        green += w * p.green;
        blue += w * p.blue;
    }
    void SubtractWeighted(const ArgbPixel& p, int32_t w)
    {
        alpha -= w * p.alpha;
        red -= w * p.red;
        green -= w * p.green;
        blue -= w * p.blue;
    }
    // Unsigned division of each accumulator.
    PixelSum Divide(uint32_t d) const
    {
        PixelSum q;
        q.alpha = static_cast<int32_t>(static_cast<uint32_t>(alpha) / d);
        q.red = static_cast<int32_t>(static_cast<uint32_t>(red) / d);
        q.green = static_cast<int32_t>(static_cast<uint32_t>(green) / d);
        q.blue = static_cast<int32_t>(static_cast<uint32_t>(blue) / d);
        return q;
    }
    void StoreClamped(ArgbPixel& p) const
    {
        p.alpha = Clamp(alpha);
        p.red = Clamp(red);
        p.green = Clamp(green);
        p.blue = Clamp(blue);
    }

  private:
    static uint8_t Clamp(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
};

// All four channels alike. With a pool, rows (or ranges of columns) run in bands; the bytes are
// the same.
void BoxBlurRows(TQXWorld* destination, const TQXWorld* source, int radius, WorkerPool* pool = nullptr);
void BoxBlurColumns(const TQXWorld* source, TQXWorld* destination, int radius, WorkerPool* pool = nullptr);
void BoxBlurColumn(const TQXWorld* source, TQXWorld* destination, int radius, int column);
void BoxBlurRowsFractional(TQXWorld* destination, const TQXWorld* source, int taps, int fraction,
                           WorkerPool* pool = nullptr);
void BoxBlurColumnsFractional(const TQXWorld* source, TQXWorld* destination, int taps, int fraction,
                              WorkerPool* pool = nullptr);
void BoxBlurColumnFractional(const TQXWorld* source, TQXWorld* destination, int taps, int fraction,
                             int column);

// The row pass and then the column pass of all four channels, radii in 1/256 pixel (whole when the
// low byte is 0, else taps (r >> 8) + 1 and fraction r & 255), as the two passes through a
// temporary image give them, without a temporary image. With a pool and a short vertical reach,
// each band of output rows blurs the rows its columns read into a buffer of its own, so no
// frame-sized buffer is written or read again; otherwise (the bands' overlap would dominate, or
// one thread runs it all) the two passes go through one buffer of blurred rows. Only for a
// source and destination of the same size: false (nothing written) otherwise. Buffers come from
// the framework's allocator (CMemoryException when they cannot be had).
bool BoxBlurRowsThenColumns(const TQXWorld* source, TQXWorld* destination, int radiusH, int radiusV,
                            WorkerPool* pool = nullptr);

// The same blur of a source image made band by band into rows of the caller's: each band blurs the
// rows its columns read into its slot's scratch (the framework's allocator).
class BoxBlurBands
{
  public:
    // Bands of up to this many rows, while the reach is at most kOnePassReach, keep the overlap
    // small against the rows that a band outputs.
    static constexpr int32_t kBandRows = 64;
    static constexpr int32_t kOnePassReach = 16;

    BoxBlurBands(const TQXWorld* source, int radiusH, int radiusV);
    ~BoxBlurBands();
    BoxBlurBands(const BoxBlurBands&) = delete;
    BoxBlurBands& operator=(const BoxBlurBands&) = delete;

    // False for a source without pixels.
    bool Ok() const;
    // Rows beyond a band's outputs, on each side, whose row pass the band makes.
    int32_t Reach() const;
    // Output rows [first, end) into out[0 .. end - first), each the source's width of pixels, on
    // band slot `slot`.
    void Blur(int32_t slot, int32_t first, int32_t end, uint8_t* const* out);
    // Every output row into out[y], through one buffer of row-blurred rows; the row pass and then
    // the column pass run in bands on the pool when given.
    void BlurWhole(WorkerPool* pool, uint8_t* const* out);

  private:
    struct State;
    State* state = nullptr;
};

// Alpha only: red, green and blue of the destination are not written.
void AlphaBlurRows(TQXWorld* destination, const TQXWorld* source, int radius);
void AlphaBlurColumn(const TQXWorld* source, TQXWorld* destination, int radius, int column);
void AlphaBlurRowsFractional(TQXWorld* destination, const TQXWorld* source, int taps, int fraction);
void AlphaBlurColumnFractional(const TQXWorld* source, TQXWorld* destination, int taps, int fraction,
                               int column);

// Blurs the image's alpha in place, radii in 1/256 pixel; colours unchanged. Does nothing when the
// scratch image cannot get pixels. The interlaced argument has no effect.
void BoxBlurWorld(TQXWorld* image, int radiusH, int radiusV, uint8_t interlaced = 0);

// The plain running-sum passes (all columns as one set of lanes) that the passes above must match
// byte for byte; whole radius or taps/fraction as above, alphaOnly as the Alpha passes.
void BoxBlurRowsReference(TQXWorld* destination, const TQXWorld* source, bool fractional, int radiusOrTaps,
                          int fraction, bool alphaOnly);
void BoxBlurColumnsReference(const TQXWorld* source, TQXWorld* destination, bool fractional, int radiusOrTaps,
                             int fraction, bool alphaOnly);
