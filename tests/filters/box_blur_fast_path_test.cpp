// The vectorised passes against the plain running-sum passes, byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "filters/box_blur.h"
#include "image/tqx_world.h"
#include "memory_exception.h"
#include "support/loop_paths.h"
#include "threads.h"
#include "workers/worker_pool.h"

namespace {

// The world does not own its pixels but points into the vector. Assigning a vector of the same
// size to pixels keeps that storage, which the tests rely on; copying an Image would leave the
// copy's world on the first one's pixels.
struct Image
{
    std::vector<ArgbPixel> pixels;
    TQXWorld world;
    Image(int w, int h, bool bottomUp) : pixels(static_cast<std::size_t>(w) * h)
    {
        // A negative height marks the rows as stored bottom-up. Width and height pass through
        // int16_t, so sizes have to stay below 32768.
        world.Wrap(static_cast<int16_t>(w), static_cast<int16_t>(bottomUp ? -h : h), 4 * w,
                   reinterpret_cast<uint8_t*>(pixels.data()), 0);
    }
};

// A flat picture holds one colour with green at 255 and blue at 0, which drives the running sums
// to their largest and smallest values. The other pictures are noise in all four channels.
void Randomise(std::vector<ArgbPixel>& pixels, std::mt19937& rng, bool flat)
{
    const uint8_t v = static_cast<uint8_t>(rng());
    for (auto& p : pixels)
        p = flat ? ArgbPixel(v, v, 255, 0)
                 : ArgbPixel(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                             static_cast<uint8_t>(rng()));
}

// Sizes: 1-pixel lines, odd and even, one wider than a column strip of lanes, and columns long
// enough for several bands of rows.
const int kSizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {7, 5}, {13, 31}, {64, 3}, {67, 11}, {130, 4}, {3, 70},
                         {5, 131}};

TEST(BoxBlurFastPath, RowAndColumnPassesEqualTheRunningSumReference)
{
    // The count has to be overridden while the pool is constructed; it is put back right after so
    // that nothing else sees it.
    SetProcessorCountForTesting(5);  // four workers
    WorkerPool pool;
    SetProcessorCountForTesting(0);
    std::mt19937 rng(7);
    int trial = 0;
    for (const auto& size : kSizes) {
        const int w = size[0], h = size[1];
        for (bool bottomUp : {false, true}) {
            for (bool alphaOnly : {false, true}) {
                for (bool fractional : {false, true}) {
                    // Radii 0, 1, odd, at half the line, past it, far past it; several fractions.
                    const int longest = std::max(w, h);
                    for (int radius : {0, 1, 2, 3, longest / 2, longest / 2 + 1, longest + 5, -1}) {
                        for (int fraction : {0, 1, 128, 255, 300}) {
                            // The whole-pixel passes take no fraction, so other fractions would
                            // only repeat the same run.
                            if (!fractional && fraction != 0) continue;
                            ++trial;
                            Image src(w, h, bottomUp), fast(w, h, bottomUp), ref(w, h, bottomUp);
                            // Every 17th trial uses a flat source.
                            Randomise(src.pixels, rng, trial % 17 == 0);
                            Randomise(fast.pixels, rng, false);
                            ref.pixels = fast.pixels;  // the alpha passes leave the colours
                            SCOPED_TRACE(testing::Message() << w << "x" << h << " bottomUp " << bottomUp
                                                            << " alpha " << alphaOnly << " frac " << fractional
                                                            << " r " << radius << " f " << fraction);
                            // The references run the plain loops.
                            AllowAvx2(false);
                            BoxBlurRowsReference(&ref.world, &src.world, fractional, radius, fraction, alphaOnly);
                            // The column reference below reads src, not the row result, and writes
                            // over ref. The row result is therefore copied first, and each pass is
                            // checked by itself. Note the argument order: row passes take the
                            // output first, column passes the source first.
                            const std::vector<ArgbPixel> rows = ref.pixels;
                            if (!alphaOnly)
                                BoxBlurColumnsReference(&src.world, &ref.world, fractional, radius, fraction,
                                                        false);
                            const std::vector<ArgbPixel> before = fast.pixels;
                            ForEachLoopPath([&] {
                                // Each loop path starts from the same output bytes as the
                                // reference did, so pixels or channels that a pass leaves alone
                                // compare equal as well.
                                fast.pixels = before;
                                if (alphaOnly && fractional)
                                    AlphaBlurRowsFractional(&fast.world, &src.world, radius, fraction);
                                else if (alphaOnly)
                                    AlphaBlurRows(&fast.world, &src.world, radius);
                                else if (fractional)
                                    BoxBlurRowsFractional(&fast.world, &src.world, radius, fraction);
                                else
                                    BoxBlurRows(&fast.world, &src.world, radius);
                                // A failed ASSERT returns from the lambda only, not from the test.
                                ASSERT_EQ(fast.pixels, rows) << "rows";
                                if (alphaOnly) return;
                                // Without a pool, and in bands of rows (and of output rows) on one.
                                for (WorkerPool* p : {static_cast<WorkerPool*>(nullptr), &pool}) {
                                    fast.pixels = before;
                                    if (fractional) {
                                        BoxBlurRowsFractional(&fast.world, &src.world, radius, fraction, p);
                                        ASSERT_EQ(fast.pixels, rows) << "rows in bands";
                                        // The columns are blurred from src again and land on top
                                        // of the row result just checked, as in the reference.
                                        BoxBlurColumnsFractional(&src.world, &fast.world, radius, fraction, p);
                                    } else {
                                        BoxBlurRows(&fast.world, &src.world, radius, p);
                                        ASSERT_EQ(fast.pixels, rows) << "rows in bands";
                                        BoxBlurColumns(&src.world, &fast.world, radius, p);
                                    }
                                    ASSERT_EQ(fast.pixels, ref.pixels) << "columns" << (p ? " in bands" : "");
                                }
                            });
                        }
                    }
                }
            }
        }
    }
}

TEST(BoxBlurFastPath, AlphaBlurOfAWorldEqualsTheReferencePasses)
{
    std::mt19937 rng(11);
    for (const auto& size : kSizes) {
        const int w = size[0], h = size[1];
        // Radii are in 1/256 pixel: 128 x w is half the width, and 256 x h + 1 is the height plus
        // the smallest fraction.
        for (int radius : {0, 256, 300, 512, 777, 128 * w, 256 * h + 1}) {
            Image image(w, h, (w + radius) % 2 == 0), scratch(w, h, false), ref(w, h, false);
            Randomise(image.pixels, rng, false);
            ref.pixels = image.pixels;
            // The vertical radius is a quarter pixel larger, so mixing up the two directions would
            // show. The blur works in place and changes alpha only.
            BoxBlurWorld(&image.world, radius, radius + 64);
            std::fill(scratch.pixels.begin(), scratch.pixels.end(), ArgbPixel(0, 0, 0, 0));
            // The references take whole pixels and a fraction, with the radius rounded up when
            // there is a fraction. For 300 across, 300 >> 8 = 1 and 300 % 256 = 44, so they get 2
            // and 44; down, 364 gives 2 and 108.
            const int nH = radius >> 8, nV = (radius + 64) >> 8;
            BoxBlurRowsReference(&scratch.world, &ref.world, radius % 256 != 0, radius % 256 ? nH + 1 : nH,
                                 radius % 256, true);
            BoxBlurColumnsReference(&scratch.world, &ref.world, (radius + 64) % 256 != 0,
                                    (radius + 64) % 256 ? nV + 1 : nV, (radius + 64) % 256, true);
            // The bytes are compared in memory order, so a bottom-up image has to give the same
            // result as the top-down reference, with its colours untouched.
            ASSERT_EQ(image.pixels, ref.pixels) << w << "x" << h << " r " << radius;
        }
    }
}

TEST(BoxBlurFastPath, RowsThenColumnsInOneGoEqualTheTwoReferencePasses)
{
    // Bands of output rows whose windows reach past the band and the image, other radii across
    // and down, whole and fractional, with and without a pool; images of two sizes are refused.
    SetProcessorCountForTesting(5);  // four workers
    WorkerPool pool;
    SetProcessorCountForTesting(0);
    std::mt19937 rng(13);
    for (const auto& size : kSizes) {
        const int w = size[0], h = size[1];
        // This radius reaches three pixels past the longer side, so every window covers the whole
        // line.
        const int far = 256 * (std::max(w, h) + 3);
        // 3584 and 3840: the last vertical reach of bands of their own (16 rows) and the first beyond.
        const int radii[][2] = {{0, 0},          {256, 256},  {256, 640},   {384, 100}, {1024, 0},
                                {far, far + 77}, {77, 20000}, {3584, 3584}, {100, 3840}};
        for (const auto& r : radii) {
            // Here the passes are chained: rows holds the result across, which the column
            // reference then reads to fill ref.
            Image src(w, h, (w + h) % 2 == 0), ref(w, h, false), rows(w, h, false);
            Randomise(src.pixels, rng, false);
            AllowAvx2(false);
            const int nH = r[0] >> 8, nV = r[1] >> 8;
            BoxBlurRowsReference(&rows.world, &src.world, r[0] % 256 != 0, r[0] % 256 ? nH + 1 : nH, r[0] % 256,
                                 false);
            BoxBlurColumnsReference(&rows.world, &ref.world, r[1] % 256 != 0, r[1] % 256 ? nV + 1 : nV, r[1] % 256,
                                    false);
            AllowAvx2(true);
            SCOPED_TRACE(testing::Message() << w << "x" << h << " r " << r[0] << " " << r[1]);
            ForEachLoopPath([&] {
                // The cast gives both list elements the type WorkerPool*; with a bare nullptr the
                // list's type could not be deduced.
                for (WorkerPool* p : {static_cast<WorkerPool*>(nullptr), &pool}) {
                    Image out(w, h, false);
                    // The output starts as noise so that a pixel the blur fails to write shows up
                    // as a difference.
                    Randomise(out.pixels, rng, false);
                    ASSERT_TRUE(BoxBlurRowsThenColumns(&src.world, &out.world, r[0], r[1], p));
                    ASSERT_EQ(out.pixels, ref.pixels) << (p ? "on the pool" : "one thread");
                }
            });
        }
    }
    Image a(5, 4, false), b(5, 5, false);
    // A refused call has to leave the output as it was, hence the copy. Using one world as both
    // source and output is refused too.
    const std::vector<ArgbPixel> before = b.pixels;
    EXPECT_FALSE(BoxBlurRowsThenColumns(&a.world, &b.world, 256, 256));
    EXPECT_FALSE(BoxBlurRowsThenColumns(&a.world, &a.world, 256, 256));
    EXPECT_EQ(b.pixels, before);
}

TEST(BoxBlurFastPath, BandScratchComesFromTheFrameworksAllocator)
{
    // The bands' buffers are the allocator's like every other block: when none can be had the
    // blur raises its memory exception (on the calling thread, also from a band on a worker) and
    // holds nothing afterwards.
    SetProcessorCountForTesting(4);
    WorkerPool pool;
    SetProcessorCountForTesting(0);
    Image src(40, 150, false), out(40, 150, false);
    // The radii are 1 and about 78 pixels, one on each side of the vertical reach up to which
    // bands work on their own.
    for (int radius : {256, 20000}) {
        SCOPED_TRACE(radius);
        const int blocks = FxAllocLiveBlocks();
        const int before = FxAnyAllocAttempts();
        // A run without failures counts the allocations. The loop below then fails each of them in
        // turn, which works because a run on one thread makes the same allocations in the same
        // order every time.
        ASSERT_TRUE(BoxBlurRowsThenColumns(&src.world, &out.world, radius, radius));
        const int allocations = FxAnyAllocAttempts() - before;
        ASSERT_GE(allocations, 4) << "the state, the source's rows and the bands' buffers";
        for (int n = 1; n <= allocations; ++n) {
            FxAllocFailNth(n);
            EXPECT_THROW(BoxBlurRowsThenColumns(&src.world, &out.world, radius, radius), CMemoryException)
                << n;
            // The failure is switched off before the live blocks are compared, so the next round
            // starts with a working allocator.
            FxAllocResetFailures();
            EXPECT_EQ(FxAllocLiveBlocks(), blocks) << n;
        }
        // On the pool a job that cannot be posted runs on the calling thread; the bands' buffers fail.
        FxAllocFailAll(true);
        // With bands on several threads it is not fixed which allocation comes nth, so here all of
        // them fail at once.
        EXPECT_THROW(BoxBlurRowsThenColumns(&src.world, &out.world, radius, radius, &pool), CMemoryException);
        FxAllocResetFailures();
        EXPECT_EQ(FxAllocLiveBlocks(), blocks);
    }
}

}  // namespace
