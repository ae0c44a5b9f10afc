#include "workers/band_runner.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "workers/worker_pool.h"
#include "x87_control.h"

namespace {

// A pool of four workers, and the processor count back to the system's afterwards.
class Bands : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProcessorCountForTesting(5);
        pool.reset(new WorkerPool);
        SetProcessorCountForTesting(0);
        ASSERT_EQ(pool->RunningWorkers(), 4);
    }
    void TearDown() override
    {
        pool.reset();
        SetProcessorCountForTesting(0);
    }

    std::unique_ptr<WorkerPool> pool;
};

void Pause(int microseconds)
{
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

TEST_F(Bands, EveryBandRunsWithTheCallersFloatingPointState)
{
    if (!HasX87Unit())
        GTEST_SKIP() << "no x87 unit";
    // 53-bit precision and MXCSR rounding toward zero: neither is a new thread's default.
    const FloatState own = GetFloatState();
    FloatState caller = own;
    caller.x87 = 0x027F;
    caller.mxcsr = (own.mxcsr & ~0x6000u) | 0x6000u;
    constexpr int32_t kItems = 32;
    std::vector<FloatState> seen(kItems);
    std::vector<std::thread::id> ranOn(kItems);
    SetFloatState(caller);
    RunBandsOf(pool.get(), kItems, 1, [&](int32_t, int32_t first, int32_t end) {
        for (int32_t i = first; i < end; ++i) {
            seen[static_cast<size_t>(i)] = GetFloatState();
            ranOn[static_cast<size_t>(i)] = std::this_thread::get_id();
        }
        Pause(500);  // long enough for every worker to claim bands
    });
    SetFloatState(own);
    int onWorkers = 0;
    for (int32_t i = 0; i < kItems; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[static_cast<size_t>(i)].x87, 0x027F);
        EXPECT_EQ(seen[static_cast<size_t>(i)].mxcsr, caller.mxcsr);
        onWorkers += ranOn[static_cast<size_t>(i)] != std::this_thread::get_id() ? 1 : 0;
    }
    EXPECT_GT(onWorkers, 0) << "no band ran on a worker";
    EXPECT_EQ(GetFloatState().x87, own.x87);
}

TEST_F(Bands, AnExceptionInAWorkersBandIsRaisedOnTheCaller)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> thrown{0};
    try {
        RunBandsOf(pool.get(), 64, 1, [&](int32_t, int32_t, int32_t) {
            if (std::this_thread::get_id() != caller && thrown.exchange(1) == 0)
                throw std::runtime_error("band on a worker");
            Pause(500);
        });
        FAIL() << "nothing raised (thrown " << thrown.load() << ")";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "band on a worker");
    }
    EXPECT_EQ(thrown.load(), 1);
    // Every job answered: the pool serves the next pass.
    std::atomic<int> ran{0};
    RunBandsOf(pool.get(), 8, 1, [&](int32_t, int32_t first, int32_t end) { ran += end - first; });
    EXPECT_EQ(ran.load(), 8);
}

TEST_F(Bands, AFailedBandStopsTheClaimingOfFurtherBands)
{
    // The first band claimed fails at once; the others take a while, so without the stop every
    // participant would go on to claim all 1000.
    constexpr int32_t kItems = 1000;
    std::atomic<int> ran{0};
    EXPECT_THROW(RunBandsOf(pool.get(), kItems, 1,
                            [&](int32_t, int32_t first, int32_t) {
                                ++ran;
                                if (first == 0)
                                    throw std::length_error("first band");
                                Pause(200);
                            }),
                 std::length_error);
    // The failing band, and at most a few more per participant that were claimed before it failed.
    EXPECT_LT(ran.load(), 1 + 5 * 4) << "of " << kItems;
}

TEST(BandsWithoutAPool, TheCallerRunsEveryBandAndItsExceptionStopsTheRest)
{
    std::vector<int32_t> ends;
    RunBandsOf(nullptr, 10, 4, [&](int32_t slot, int32_t first, int32_t end) {
        EXPECT_EQ(slot, 0);
        EXPECT_EQ(first, ends.empty() ? 0 : ends.back());
        ends.push_back(end);
    });
    EXPECT_EQ(ends, (std::vector<int32_t>{4, 8, 10}));
    int ran = 0;
    EXPECT_THROW(RunBandsOf(nullptr, 10, 1,
                            [&](int32_t, int32_t first, int32_t) {
                                ++ran;
                                if (first == 2)
                                    throw std::runtime_error("third");
                            }),
                 std::runtime_error);
    EXPECT_EQ(ran, 3);
}

}  // namespace
