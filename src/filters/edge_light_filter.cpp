#include "filters/edge_light_filter.h"

#include <algorithm>
#include <cmath>

#include "filters/filter_rows_avx2.h"
#include "image/cpu_features.h"
#include "image/int_plane.h"
#include "host/host_services.h"
#include "image/array_helpers.h"
#include "image/tqx_world.h"
#include "workers/band_runner.h"
#include "workers/worker_pool.h"

// Row-major weights for directions 45 degrees apart. Each kernel adds up to 0, so a flat area
// gives 0 and only differences show. With kernel 0, a window whose right column is 255 and whose
// other columns are 0 gives 3 x 100 x 255 = 76500. A changed weight needs a matching change
// elsewhere in its kernel to keep the zero sum.
const int32_t CompassKernels[8][9] = {
    {-100, 100, 100, -100, -200, 100, -100, 100, 100},  // 0 right
    {-100, -100, 100, -100, -200, 100, 100, 100, 100},  // 1 lower right
    {-100, -100, -100, 100, -200, 100, 100, 100, 100},  // 2 down
    {100, -100, -100, 100, -200, -100, 100, 100, 100},  // 3 lower left
    {100, 100, -100, 100, -200, -100, 100, 100, -100},  // 4 left
    {100, 100, 100, 100, -200, -100, 100, -100, -100},  // 5 upper left
    {100, 100, 100, 100, -200, 100, -100, -100, -100},  // 6 up
    {100, 100, 100, -100, -200, 100, -100, -100, 100},  // 7 upper right
};

Kernel1D::Kernel1D() : taps(FxNewArray<int32_t>(kCapacity)) {}

Kernel1D::~Kernel1D() { FxDeleteArray(taps); }

FilterBase::FilterBase(HostServices* hostIn, TQXWorld* sourceIn, TQXWorld* destinationIn, FilterMode modeIn,
                       ApplyMode applyModeIn, int mixIn, int amountIn)
    : host(hostIn),
      ready(1),
      mode(static_cast<int32_t>(modeIn)),
      source(sourceIn),
      destination(destinationIn),
      passCount(1),
      amount(amountIn),
      applyMode(static_cast<int32_t>(applyModeIn)),
      compositeOption(2),
      mix(mixIn),
      kernel(nullptr)
{
}

// kernel is the one pointer owned here: it starts null and a derived constructor may put a new
// object in it. The host and the images stay the caller's.
FilterBase::~FilterBase() { delete kernel; }

namespace {

constexpr long double kOneFortyFifth = 1.0 / 45.0;  // the double constant, widened
constexpr long double kDegreesPerRadian = 57.295779513082320876798L;

}  // namespace

void BlendCompassKernel(float direction, bool interlaced, int32_t out[9])
{
    // NaN and infinity count as 0; fmod would turn an infinite angle into NaN, which cannot be
    // converted to a table index.
    long double a = std::isfinite(direction) ? static_cast<long double>(direction) : 0.0L;
    // Multiples of 90 are left out because halving the vertical part does not move them, and the
    // trip through sine and arctangent would only add rounding noise.
    if (interlaced && std::fmod(a, 90.0L) != 0.0L) {
        // The direction seen in a half-height field: the vertical part halves, the quadrant stays.
        const long double r = a / kDegreesPerRadian;
        // 45 degrees becomes atan(0.5), about 26.57. atan2 answers in -180..180, so 225 comes back
        // as about -153.43 and the next step brings it to 206.57.
        a = std::atan2(0.5L * std::sin(r), std::cos(r)) * kDegreesPerRadian;
    }
    // Brings the angle into one turn: -90 gives 270 and 450 gives 90.
    a = a < 0.0L ? 360.0L - std::fmod(-a, 360.0L) : std::fmod(a, 360.0L);
    if (a >= 360.0L) a = 0.0L;  // a negative multiple of 360 lands on 360: kernel 0, not one past the table
    // 60 degrees gives i = 1 and x = 15 / 45, so kernels 1 and 2 are crossfaded with fraction
    // 0.333. The clamp covers an angle just under 360 whose product rounds up to 8.
    const int i = std::clamp(static_cast<int>(a * kOneFortyFifth), 0, 7);
    const float x = static_cast<float>((a - 45.0L * i) * kOneFortyFifth);
    int blended[9];
    // The remainder closes the circle: at 337.5 degrees kernel 7 is paired with kernel 0, fraction
    // 0.5.
    CrossfadeArrays(CompassKernels[i], CompassKernels[(i + 1) % 8], blended, 9, x);
    std::copy(blended, blended + 9, out);
}

// Size and bounds come from boundsImage, not from the image later convolved; ConvolveRow clips to
// the latter when it reads. The steps build on each other: rows needs weights, firstX and firstY
// need the origin, and ComputeNormalisation needs all of them.
ConvolutionKernel::ConvolutionKernel(HostServices* hostIn, const int* weights9, float angleIn,
                                     TQXWorld* boundsImage, IntPlane* planeIn, EdgeChannel channelIn)
    : premultiplied(0), host(hostIn), ready(1), angle(angleIn), plane(planeIn), channel(channelIn)
{
    if (boundsImage != nullptr) {
        width = boundsImage->width;
        height = boundsImage->height;
        boundsImage->GetBounds(bounds);
    }
    boundsWidth = bounds.right - bounds.left;
    weights.assign(weights9, weights9 + 9);
    // These pointers lead into the storage of weights, so weights must not be resized or
    // reassigned afterwards without setting rows again.
    rows = {weights.data(), weights.data() + 3, weights.data() + 6};
    originY = kernelHeight / 2;
    originX = kernelWidth / 2;
    firstY = startY - originY;
    firstX = startX - originX;
    // The non-zero taps as (kernel row, kernel column, weight), so the sparse pass sees this kernel too.
    for (int k = 0; k < tapCount; ++k) {
        if (weights[k] != 0) {
            // Tap k = 5 is row 1, column 2 of a kernel three wide.
            sparseRows.push_back(k / kernelWidth);
            sparseColumns.push_back(k % kernelWidth);
            sparseWeights.push_back(weights[k]);
        }
    }
    sparseCount = static_cast<int32_t>(sparseWeights.size());
    ComputeNormalisation();
}

ConvolutionKernel::~ConvolutionKernel() = default;

// Prepares division by a weight sum as a multiplication and a right shift, once for the whole
// kernel and once for each distance from a border at which part of the kernel hangs outside the
// image.
void ConvolutionKernel::ComputeNormalisation()
{
    allNonNegative = std::none_of(weights.begin(), weights.end(), [](int32_t w) { return w < 0; }) ? 1 : 0;
    shift = allNonNegative ? 23 : 16;
    const int64_t one = int64_t{1} << shift;
    auto normalise = [one](int64_t s, int32_t& rec, int32_t& rem) {
        // A zero sum, which the compass kernels have, is divided by 1 instead, so the sums keep
        // their size and no division by zero occurs.
        if (s == 0) s = 1;
        const int64_t r = one / s;
        rec = static_cast<int32_t>(r);
        // rem makes up for the truncated reciprocal, so that s x 255 x rec + rem is exactly 255 <<
        // shift. For s = 1000 and shift 16, rec is 65 and rem is 536 x 255 = 136680; 255000 x 65 +
        // 136680 = 16711680, which is 255 x 65536.
        rem = static_cast<int32_t>((one - r * s) * 255);
    };
    int64_t total = 0;
    for (int32_t w : weights) total += w;
    normalise(total, reciprocal, remainder255);

    // These count the kernel rows and columns on each side of the output pixel. With three rows
    // and firstY = -1, topCount and bottomCount are both 1.
    topCount = -firstY;
    bottomCount = kernelHeight + firstY - 1;
    leftCount = -firstX;
    rightCount = kernelWidth + firstX - 1;
    // Sum of the taps in rows [r0, r1) and columns [c0, c1).
    auto partial = [this](int r0, int r1, int c0, int c1) {
        int64_t s = 0;
        for (int r = r0; r < r1; ++r)
            for (int c = c0; c < c1; ++c) s += rows[r][c];
        return s;
    };
    auto table = [&](int count, std::vector<int32_t>& rem, std::vector<int32_t>& rec, auto window) {
        rem.assign(static_cast<std::size_t>(count) + 1, 0);
        rec.assign(static_cast<std::size_t>(count) + 1, 0);
        // Entry i belongs to a pixel i steps from the border; window(i) adds up just the taps that
        // still fall inside the image there.
        for (int i = 0; i < count; ++i) normalise(window(i), rec[i], rem[i]);
        // The last entry (a pixel count or more from the border) holds the whole kernel's normaliser.
        rec[count] = reciprocal;
        rem[count] = remainder255;
    };
    // The left border cuts off the first leftCount - i columns. For kernel 0 and i = 0 with one
    // column cut, the remaining taps add up to 300.
    table(leftCount, leftRemainder, leftReciprocal,
          [&](int i) { return partial(0, kernelHeight, leftCount - i, kernelWidth); });
    // The right and bottom borders cut from the far end instead: i = 0 is the outermost pixel and
    // loses rightCount columns.
    table(rightCount, rightRemainder, rightReciprocal,
          [&](int i) { return partial(0, kernelHeight, 0, kernelWidth + i - rightCount); });
    table(topCount, topRemainder, topReciprocal,
          [&](int i) { return partial(topCount - i, kernelHeight, 0, kernelWidth); });
    table(bottomCount, bottomRemainder, bottomReciprocal,
          [&](int i) { return partial(0, kernelHeight + i - bottomCount, 0, kernelWidth); });
}

namespace {

template <EdgeChannel C>
int32_t ChannelValue(const ArgbPixel& p)
{
    if constexpr (C == EdgeChannel::Alpha)
        return p.alpha;
    else if constexpr (C == EdgeChannel::Luma)
        return (77 * p.red + 150 * p.green + 29 * p.blue) >> 8;
    else if constexpr (C == EdgeChannel::Red)
        return p.red;
    else if constexpr (C == EdgeChannel::Green)
        return p.green;
    else
        return p.blue;
}

// out[1 .. count] = channel of pixels 0 .. count-1 (the row repeats its last pixel past rowWidth);
// out[0] and out[count + 1] are the missing neighbours: repeated, or mirrored for Luma.
template <EdgeChannel C>
void ExtractPadded(const ArgbPixel* row, int rowWidth, int count, int32_t* out)
{
    // n has to be at least 1, which ConvolveRow ensures by its checks: the repeat below reads
    // out[n], the last real pixel.
    const int n = std::min(rowWidth, count);
    // The vector routine reports how many pixels it did and the scalar loop finishes the rest, so
    // both must compute the same values or results would depend on the processor.
    const int done = UseAvx2() ? ChannelRowAvx2(row, n, static_cast<int>(C), out + 1) : 0;
    for (int x = done; x < n; ++x) out[x + 1] = ChannelValue<C>(row[x]);
    for (int x = n; x < count; ++x) out[x + 1] = out[n];
    // A single column has no neighbour to mirror: it repeats for every channel.
    if (C == EdgeChannel::Luma && count >= 2) {
        // Luma values 10, 20, 30, 40 become 20, 10, 20, 30, 40, 30; the other channels would give
        // 10, 10, 20, 30, 40, 40.
        out[0] = out[2];
        out[count + 1] = out[count - 1];
    } else {
        out[0] = out[1];
        out[count + 1] = out[count];
    }
}

// out[x] = the nine weights (row-major) times l0, l1, l2 at x, x + 1, x + 2 (lines padded by one
// on each side), in the order w0 term to w8 term.
void ConvolveRow3x3(const int32_t* l0, const int32_t* l1, const int32_t* l2, const int32_t* weights,
                    int32_t* out, int count)
{
    // Weights and lines in locals: the stores to the plane cannot then be taken to change them.
    const int32_t w0 = weights[0], w1 = weights[1], w2 = weights[2], w3 = weights[3], w4 = weights[4],
                  w5 = weights[5], w6 = weights[6], w7 = weights[7], w8 = weights[8];
    const int done = UseAvx2() ? ConvolveRow3x3Avx2(l0, l1, l2, weights, out, count) : 0;
    for (int x = done; x < count; ++x) {
        // The padding shifts the lines by one: index x is the left neighbour of output pixel x,
        // and w4 meets the pixel itself at l1[x + 1].
        int32_t sum = w0 * l0[x] + w1 * l0[x + 1] + w2 * l0[x + 2];
        sum += w3 * l1[x] + w4 * l1[x + 1] + w5 * l1[x + 2];
        sum += w6 * l2[x] + w7 * l2[x + 1] + w8 * l2[x + 2];
        out[x] = sum;
    }
}

}  // namespace

const int32_t* ConvolutionKernel::ChannelLine(const SourceRows& source, int sy, int count,
                                              LineCache& cache) const
{
    const int slot = sy % 3;
    int32_t* line =
        cache.values.Get(cache.size) + static_cast<std::size_t>(slot) * (static_cast<std::size_t>(count) + 2);
    if (cache.cachedRow[slot] == sy) return line;
    const ArgbPixel* row = source.Row(sy);
    switch (channel) {
        case EdgeChannel::Alpha:
            ExtractPadded<EdgeChannel::Alpha>(row, source.width, count, line);
            break;
        case EdgeChannel::Luma:
            ExtractPadded<EdgeChannel::Luma>(row, source.width, count, line);
            break;
        case EdgeChannel::Red:
            ExtractPadded<EdgeChannel::Red>(row, source.width, count, line);
            break;
        case EdgeChannel::Green:
            ExtractPadded<EdgeChannel::Green>(row, source.width, count, line);
            break;
        case EdgeChannel::Blue:
            ExtractPadded<EdgeChannel::Blue>(row, source.width, count, line);
            break;
    }
    cache.cachedRow[slot] = sy;
    return line;
}

namespace {

// The rows of an image (none without pixels).
class ImageRows : public ConvolutionKernel::SourceRows
{
  public:
    explicit ImageRows(const TQXWorld* source) : image(source)
    {
        if (source != nullptr && source->pixels != nullptr && source->width > 0 && source->height > 0) {
            width = source->width;
            height = source->height;
        }
    }
    const ArgbPixel* Row(int32_t sy) const override { return RowAt(*image, sy); }

  private:
    const TQXWorld* image;
};

}  // namespace

void ConvolutionKernel::ConvolveLine(TQXWorld* source, int y)
{
    // A line on its own: the source may have changed since the lines cached last.
    std::fill(std::begin(lines.cachedRow), std::end(lines.cachedRow), -1);
    ConvolveLine(source, y, lines);
}

void ConvolutionKernel::ConvolveLine(TQXWorld* source, int y, LineCache& cache) const
{
    if (IsPlaneRow(y)) ConvolveRowFrom(ImageRows(source), y, cache, plane->Row(y));
}

bool ConvolutionKernel::IsPlaneRow(int y) const
{
    return plane != nullptr && plane->values != nullptr && y >= 0 && y < plane->rows;
}

int32_t ConvolutionKernel::ConvolveRowFrom(const SourceRows& source, int y, LineCache& cache,
                                           int32_t* out) const
{
    const int count = plane != nullptr ? std::min<int>(width, plane->cols) : 0;
    if (count <= 0) return 0;
    const int c = static_cast<int>(channel);
    if (source.width <= 0 || source.height <= 0 || c < 0 || c > 4) {
        std::fill(out, out + count, 0);  // an unknown channel contributes nothing
        return count;
    }
    const std::size_t need = 3 * (static_cast<std::size_t>(count) + 2);
    if (cache.size != need) {
        cache.values.Get(need);
        cache.size = need;
        std::fill(std::begin(cache.cachedRow), std::end(cache.cachedRow), -1);
    }
    // Rows clamp to the bounds image's height and to the rows the source has.
    const int lastRow = std::min<int>(height, source.height) - 1;
    const int32_t* line[3];
    for (int k = 0; k < 3; ++k)
        line[k] = ChannelLine(source, std::clamp(y - 1 + k, 0, std::max(lastRow, 0)), count, cache);
    ConvolveRow3x3(line[0], line[1], line[2], weights.data(), out, count);
    return count;
}

namespace {

// The lines of one Run in bands; each slot keeps its own line cache.
class ConvolutionBands : public BandWork
{
  public:
    ConvolutionBands(const ConvolutionKernel& kernelIn, TQXWorld* sourceIn, int32_t firstIn)
        : kernel(kernelIn), source(sourceIn), first(firstIn)
    {
    }
    void RunItems(int32_t slot, int32_t begin, int32_t end) override
    {
        for (int32_t y = first + begin; y < first + end; ++y) kernel.ConvolveLine(source, y, caches[slot]);
    }

    const ConvolutionKernel& kernel;
    TQXWorld* source;
    int32_t first;
    ConvolutionKernel::LineCache caches[kMaxBandSlots];
};

}  // namespace

int32_t ConvolutionKernel::Run(TQXWorld* source)
{
    WorkerPool* pool = host != nullptr ? host->ownPool : nullptr;
    if (pool != nullptr && BandSlots(pool) > 1) {
        // The checks before and after every 64th line, asked ahead: the bands then convolve the
        // lines up to the first stop, as the loop below would.
        bool stopped = false;
        const int end = AskStopChecksAhead(*host, bounds.top, bounds.bottom, false, stopped);
        ConvolutionBands bands(*this, source, bounds.top);
        RunBands(pool, end - bounds.top, 16, bands);
        return end;
    }
    std::fill(std::begin(lines.cachedRow), std::end(lines.cachedRow), -1);
    int end = bounds.bottom;
    for (int y = bounds.top; y < bounds.bottom; ++y) {
        if (y % 64 == 0 && host != nullptr && host->Progress(0, 0) != 0) {
            end = y;
            break;
        }
        ConvolveLine(source, y, lines);
        if (y % 64 == 0 && host != nullptr && host->Progress(0, 0) != 0) {
            end = y + 1;
            break;
        }
    }
    return end;
}

EdgeLightFilter::EdgeLightFilter(HostServices* hostIn, TQXWorld* sourceIn, TQXWorld* destinationIn,
                                 int reserved0In, int reserved1In, EdgeChannel channelIn, float directionIn,
                                 float edgeIntensityIn, float edgeThresholdIn, float preBlurIn,
                                 float postBlurIn, IntPlane* plane)
    : FilterBase(hostIn, sourceIn, destinationIn, FilterMode::Kernel3x3, ApplyMode::Normal, 0, 256),
      reserved0(reserved0In),
      reserved1(reserved1In),
      channel(channelIn),
      direction(directionIn),
      edgeIntensity(edgeIntensityIn),
      edgeThreshold(edgeThresholdIn),
      preBlur(preBlurIn),
      postBlur(postBlurIn)
{
    const bool fieldOfFrame = host != nullptr && host->IsInterlaced();
    int32_t blended[9];
    BlendCompassKernel(direction, fieldOfFrame, blended);
    // The kernel takes its weights and channel here, so changing direction afterwards has no
    // effect on it. Its size and bounds are those of the destination.
    kernel = new ConvolutionKernel(host, blended, 0.0f, destination, plane, channel);
}

int32_t EdgeLightFilter::Run() { return kernel != nullptr && kernel->ready ? kernel->Run(source) : 0; }
