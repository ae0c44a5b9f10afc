/*
 * Builds a 2-D kernel by laying a 1-D profile along an angle, and applies kernels to an image tap
 * by tap. The constructor fills a weight grid and lists its non-zero cells. RunSparse walks the
 * rows inside the bounds, inline or as pool jobs, and ApplyKernelLine sums one output row from
 * that list and divides by the weights that fell inside the image. firstY and firstX turn grid
 * cells into pixel offsets, so building and applying must agree on them. Source and destination
 * must be different images, because an output row reads source rows around it.
 */
#include "filters/sparse_kernel.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "filters/box_blur.h"
#include "filters/filter_apply.h"
#include "filters/line_jobs.h"
#include "host/host_services.h"
#include "host/messages.h"
#include "image/pixel_math.h"
#include "image/tqx_world.h"
#include "workers/worker_pool.h"

namespace {

constexpr int kZeroWeights[9] = {};

// Wrapping add: sums past 32 bits are outside the kernels' contract, and must not be undefined.
inline void Accumulate(int32_t& sum, int64_t value)
{
    sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + static_cast<uint32_t>(value));
}

}  // namespace

RotatedConvolutionKernel::RotatedConvolutionKernel(HostServices* hostIn, const Kernel1D* kernel1d,
                                                   float angleRadians, bool interlacedIn,
                                                   TQXWorld* boundsImage, bool oneSided, bool boundsGivenIn,
                                                   Rect boundsIn, int premultipliedIn)
    : ConvolutionKernel(hostIn, kZeroWeights, angleRadians, boundsImage, nullptr, EdgeChannel::Alpha)
{
    interlaced = interlacedIn ? 1 : 0;
    premultiplied = premultipliedIn;
    boundsGiven = boundsGivenIn ? 1 : 0;
    if (boundsGiven) bounds = boundsIn;
    boundsWidth = bounds.right - bounds.left;
    sparseRows.clear();
    sparseColumns.clear();
    sparseWeights.clear();
    sparseCount = 0;

    const int32_t length = kernel1d != nullptr ? kernel1d->length : 0;
    const double a = angleRadians;
    const double ca = std::cos(a), sa = std::sin(a);
    // The grid is the box around the slanted profile. Length 9 at 45 degrees gives 10 x 0.707, cut
    // to 7, then 8 with the added one, then 9 to be odd and have a middle cell; at angle 0 the
    // grid is 11 wide and 3 high.
    const int32_t w0 = static_cast<int32_t>(std::fabs(ca) * (length + 1));
    int32_t h0 = static_cast<int32_t>(std::fabs(sa) * (length + 1));
    if (interlaced) h0 /= 2;
    // The tangent grows without limit near the vertical, so for a cosine up to 0.001 a slope of
    // about 1000 with the sine's sign replaces it.
    double slope = std::fabs(ca) > 0.001 ? std::tan(a) : sa * 1000.0;
    // With interlacing one grid row stands for two steps down the line, so height and slope are
    // halved, and alongScale doubles the row distance again when the profile is read.
    if (interlaced) slope *= 0.5;

    kernelHeight = std::max(h0, 2) + 1;
    kernelWidth = std::max(w0, 2) + 1;
    if (kernelHeight % 2 == 0) ++kernelHeight;
    if (kernelWidth % 2 == 0) ++kernelWidth;
    // Capped at half the image; at least the pixel itself on images of one or two lines.
    kernelHeight = std::max(1, std::min(kernelHeight, (height - 1) / 2));
    // The cap can make the size even again: an image width of 101 allows 50, which leaves 25
    // columns before originX and 24 after it.
    kernelWidth = std::max(1, std::min(kernelWidth, (width - 1) / 2));
    tapCount = kernelWidth * kernelHeight;
    try {
        weights.assign(static_cast<std::size_t>(tapCount), 0);
        rows.resize(static_cast<std::size_t>(kernelHeight));
    } catch (const std::bad_alloc&) {
        weights.clear();
        rows.clear();
        ready = 0;
        return;
    }
    // These pointers refer to the storage of weights, which must not be resized from here on.
    for (int32_t r = 0; r < kernelHeight; ++r)
        rows[r] = weights.data() + static_cast<std::size_t>(r) * kernelWidth;
    originY = kernelHeight / 2;
    originX = kernelWidth / 2;

    if (kernel1d != nullptr && length > 0) {
        const double centre = kernel1d->centre;
        const double alongScale = interlaced ? 2.0 : 1.0;
        // Projects a cell onto the line's direction to find its place in the profile: at angle 0,
        // a cell two columns right of the origin reads it at centre + 2.
        auto position = [&](int32_t r, int32_t c) {
            return static_cast<float>(centre + sa * ((r - originY) * alongScale) + (c - originX) * ca);
        };
        // A slope of 0 must take the other branch, because this one divides by it.
        if (kernelWidth < kernelHeight && slope != 0.0) {
            // Steep: the line's column per kernel row, weights fading with the distance from it.
            for (int32_t r = 0; r < kernelHeight; ++r) {
                const double xr = (r - originY) / slope + originX;
                for (int32_t c = 0; c < kernelWidth; ++c) {
                    // If the line crosses a row at column 4.25, column 4 gets 0.75 of the profile
                    // value and column 5 gets 0.25.
                    const double d = std::fabs(c - xr);
                    if (d >= 1.0) continue;
                    rows[r][c] = static_cast<int32_t>(KernelValueAt(*kernel1d, position(r, c)) * (1.0 - d));
                }
            }
        } else {
            // Shallow: the line's row per kernel column.
            for (int32_t c = 0; c < kernelWidth; ++c) {
                // At angle 0 this equals originY, so the rows above and below are exactly 1 away
                // and skipped, leaving a single row of taps.
                const double yc = (c - originX) * slope + originY;
                for (int32_t r = 0; r < kernelHeight; ++r) {
                    const double d = std::fabs(r - yc);
                    if (d >= 1.0) continue;
                    rows[r][c] = KernelValueAt(*kernel1d, position(r, c));
                }
            }
        }
    }

    startY = startX = 0;
    if (oneSided) {
        // Shifts the taps against the line's direction by half the origin. For height 9 and a
        // positive sine, originY is 4, startY -2 and firstY -6, so taps reach from 6 rows above
        // the pixel to 2 below.
        startY = sa > 0 ? -originY / 2 : (sa < 0 ? originY / 2 : 0);
        startX = ca > 0 ? -originX / 2 : (ca < 0 ? originX / 2 : 0);
    }
    firstY = startY - originY;
    firstX = startX - originX;
    // This cell has offset (0, 0), the pixel itself. Keeping it non-zero puts at least one tap
    // inside the image even at a corner, and a null or empty profile ends up with this tap alone.
    int32_t& own = rows[-firstY][-firstX];
    if (own == 0) own = 1;
    for (int32_t r = 0; r < kernelHeight; ++r) {
        for (int32_t c = 0; c < kernelWidth; ++c) {
            if (rows[r][c] == 0) continue;
            sparseRows.push_back(r);
            sparseColumns.push_back(c);
            sparseWeights.push_back(rows[r][c]);
        }
    }
    sparseCount = static_cast<int32_t>(sparseWeights.size());
    ComputeNormalisation();
}

// sums is indexed by absolute x, so it must reach up to the clipped right bound. The destination
// row must hold at least the smaller of the kernel's and the source's width.
void ApplyKernelLine(const ConvolutionKernel& k, const TQXWorld* source, ArgbPixel* destinationRow, int y,
                     PixelSum* sums)
{
    if (source == nullptr || source->pixels == nullptr || destinationRow == nullptr || sums == nullptr)
        return;
    const int32_t width = std::min<int32_t>(k.width, source->width);
    const int32_t height = std::min<int32_t>(k.height, source->height);
    if (y < 0 || y >= height || width <= 0) return;
    const int32_t left = std::clamp<int32_t>(k.bounds.left, 0, width);
    const int32_t right = std::clamp<int32_t>(k.bounds.right, left, width);
    for (int32_t x = left; x < right; ++x) sums[x] = PixelSum();

    const bool premultiplied = k.premultiplied != 0;
    for (int32_t i = 0; i < k.sparseCount; ++i) {
        const int32_t sy = y + k.sparseRows[i] + k.firstY;
        if (sy < 0 || sy >= height) continue;
        const int32_t sx = k.firstX + k.sparseColumns[i];
        const int64_t w = k.sparseWeights[i];
        // Keeps x + sx inside the source row. With sx = -3, left 0 and width 100 the tap starts at
        // x = 3; pixels 0 to 2 miss it and need a smaller divisor later.
        const int32_t x0 = std::max(left, -sx), x1 = std::min(right, width - sx);
        const ArgbPixel* in = RowAt(*source, sy) + sx;
        for (int32_t x = x0; x < x1; ++x) {
            const ArgbPixel& p = in[x];
            PixelSum& s = sums[x];
            Accumulate(s.alpha, w * p.alpha);
            if (!premultiplied || p.alpha == 255) {
                Accumulate(s.red, w * p.red);
                Accumulate(s.green, w * p.green);
                Accumulate(s.blue, w * p.blue);
            } else if (p.alpha != 0) {
                // The weight is scaled by alpha and truncated first: w = 100 and alpha 128 give
                // 50, so red 200 adds 10000. Over the alpha sum of 12800 that comes back as 199.
                const int64_t f = (p.alpha * w) / 255;
                Accumulate(s.red, f * p.red);
                Accumulate(s.green, f * p.green);
                Accumulate(s.blue, f * p.blue);
            }
        }
    }

    const ArgbPixel* sourceRow = RowAt(*source, y);
    // Pixels outside the bounds are copied unfiltered, so the row is complete across the common
    // width.
    CopyRow(sourceRow, destinationRow, left);
    CopyRow(sourceRow + right, destinationRow + right, width - right);

    const bool interior = y >= k.topCount && y < height - k.bottomCount;
    // Exact normaliser of the taps that fall inside the image around (x, y).
    auto exact = [&](int32_t x, int32_t& rec, int32_t& rem) {
        int64_t s = 0;
        for (int32_t i = 0; i < k.sparseCount; ++i) {
            const int32_t sy = y + k.sparseRows[i] + k.firstY, sx = x + k.firstX + k.sparseColumns[i];
            if (sy >= 0 && sy < height && sx >= 0 && sx < width) s += k.sparseWeights[i];
        }
        Normaliser(s, k.shift, rec, rem);
    };
    int32_t midRec = k.reciprocal, midRem = k.remainder255;
    bool midExact = false;
    if (!interior) {
        const bool top = y < k.topCount;
        const std::vector<int32_t>& rec = top ? k.topReciprocal : k.bottomReciprocal;
        const std::vector<int32_t>& rem = top ? k.topRemainder : k.bottomRemainder;
        // Each table is read by distance from its own edge, so row 0 and the last row both use
        // entry 0.
        const std::size_t index = static_cast<std::size_t>(top ? y : height - 1 - y);
        if (index < rec.size()) {
            midRec = rec[index];
            midRem = rem[index];
        } else {
            midExact = true;
        }
    }
    for (int32_t x = left; x < right; ++x) {
        int32_t rec = midRec, rem = midRem;
        const bool nearLeft = x < k.leftCount, nearRight = x >= width - k.rightCount;
        // Near a corner taps are lost in both directions. The row and column tables each allow for
        // one, so the sum is taken over the tap list instead.
        if (!interior && (nearLeft || nearRight || midExact)) {
            exact(x, rec, rem);
        } else if (nearLeft && static_cast<std::size_t>(x) < k.leftReciprocal.size()) {
            rec = k.leftReciprocal[x];
            rem = k.leftRemainder[x];
        } else if (nearRight && static_cast<std::size_t>(width - 1 - x) < k.rightReciprocal.size()) {
            rec = k.rightReciprocal[width - 1 - x];
            rem = k.rightRemainder[width - 1 - x];
        } else if (nearLeft || nearRight) {
            exact(x, rec, rem);
        }
        const PixelSum& s = sums[x];
        ArgbPixel& out = destinationRow[x];
        if (!k.allNonNegative) {
            auto signedByte = [&](int32_t sum) {
                const int64_t t = rem + static_cast<int64_t>(rec) * sum;
                return static_cast<uint8_t>(t < 0 ? 0 : (t > 0xFFFFFF ? 255 : t >> 16));
            };
            out = ArgbPixel(255, signedByte(s.red), signedByte(s.green), signedByte(s.blue));
        } else if (premultiplied) {
            if (s.alpha == 0) {
                out = ClearPixel;
                continue;
            }
            const int64_t a = s.alpha;
            // Only alpha needs the normaliser; the tap sum cancels out of the colour quotients.
            out = ArgbPixel(ClampByte(static_cast<int32_t>((static_cast<int64_t>(rec) * a + rem) >> 23)),
                            ClampByte(static_cast<int32_t>(int64_t{s.red} * 255 / a)),
                            ClampByte(static_cast<int32_t>(int64_t{s.green} * 255 / a)),
                            ClampByte(static_cast<int32_t>(int64_t{s.blue} * 255 / a)));
        } else {
            auto byte = [&](int32_t sum) {
                return ClampByte(static_cast<int32_t>((static_cast<int64_t>(rec) * sum + rem) >> 23));
            };
            out = ArgbPixel(byte(s.alpha), byte(s.red), byte(s.green), byte(s.blue));
        }
    }
}

void RunSparse(ConvolutionKernel& k, TQXWorld* source, TQXWorld* destination)
{
    if (!k.ready || source == nullptr || destination == nullptr || source->pixels == nullptr ||
        destination->pixels == nullptr || k.width <= 0)
        return;
    PixelSum* sums = nullptr;
    try {
        // Obtained before the jobs because the inline path needs it, also when the jobs cannot be
        // had or allocated in full.
        sums = FxNewArray<PixelSum>(static_cast<std::size_t>(k.width));
    } catch (const CMemoryException&) {
        AlertOutOfMemory();
        return;
    }
    HostServices* host = k.host;
    WorkerPool* pool = host != nullptr ? host->ownPool : nullptr;
    const int32_t top = std::max<int32_t>(0, k.bounds.top);
    const int32_t bottom = std::min<int32_t>({k.bounds.bottom, k.height, destination->height});
    KernelLineJob* jobs = nullptr;
    if (pool != nullptr && bottom > top) {
        try {
            jobs = new KernelLineJob[static_cast<std::size_t>(bottom - top)];
            for (int32_t i = 0; i < bottom - top; ++i)
                jobs[i].lineBuffer = FxNewArray<PixelSum>(static_cast<std::size_t>(k.width));
        } catch (const CMemoryException&) {
            delete[] jobs;  // each job releases the buffer it got
            // This failure shows no alert: the loop below then filters the rows inline with sums.
            jobs = nullptr;
        }
    }
    k.jobs = jobs;
    int32_t posted = 0;
    for (int32_t y = top; y < bottom; ++y) {
        if (y % 16 == 0 && host != nullptr && host->Progress(0, 0) != 0) break;
        if (jobs != nullptr) {
            // The slot follows the row, so posted serves only as the number of replies to wait
            // for.
            KernelLineJob& job = jobs[y - top];
            job.kernel = &k;
            job.columns = 0;
            job.line = y;
            job.source = *source;
            job.destination = *destination;
            if (pool->PostJob(&job) == 0)
                ++posted;
            else
                job.Execute();  // not queued, so no reply will come: run the line here
            continue;
        }
        ApplyKernelLine(k, source, RowAt(*destination, y), y, sums);
        if (y % 16 == 0 && host != nullptr && host->Progress(0, 0) != 0) break;
    }
    if (jobs != nullptr) {
        // Queued jobs refer to k and to their own buffers, so after an early stop too the replies
        // must come in before the array is freed.
        pool->WaitReplies(posted);
        delete[] jobs;
        k.jobs = nullptr;
    }
    FxDeleteArray(sums);
}
