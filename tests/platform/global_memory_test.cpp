/*
 * Checks memory blocks that are reached through handles: a block is allocated, locked to get its
 * address, unlocked and freed. Locks are counted per block, and a locked block may shrink but not
 * grow. The live-block count and the failure switches are shared between tests, so counts are
 * compared with a starting value and the fixture resets the switches after each test.
 */
#include "global_memory.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

class GlobalMemory : public ::testing::Test {
protected:
    void TearDown() override { FxGlobalResetFailures(); }
};

TEST_F(GlobalMemory, BlocksAreZeroFilledAndKeepTheirSize)
{
    const int live = FxGlobalLiveBlocks();
    GlobalHandle h = FxGlobalAlloc(kGmemMoveable | kGmemZeroInit, 12);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(FxGlobalLiveBlocks(), live + 1);
    EXPECT_EQ(FxGlobalSize(h), 12u);
    auto* p = static_cast<uint8_t*>(FxGlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(p[i], 0) << i;
    // False means that no lock is left, not that the call failed; FxGlobalFree likewise answers
    // null on success.
    EXPECT_FALSE(FxGlobalUnlock(h));
    EXPECT_EQ(FxGlobalFree(h), nullptr);
    EXPECT_EQ(FxGlobalLiveBlocks(), live);
}

TEST_F(GlobalMemory, LocksNestAndUnlockCountsDown)
{
    GlobalHandle h = FxGlobalAlloc(kGmemMoveable, 4);
    void* a = FxGlobalLock(h);
    void* b = FxGlobalLock(h);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(FxGlobalUnlock(h));   // still locked once
    EXPECT_FALSE(FxGlobalUnlock(h));  // now unlocked
    FxGlobalFree(h);
}

TEST_F(GlobalMemory, ReallocationKeepsTheBytesAndZeroFillsTheGrowth)
{
    GlobalHandle h = FxGlobalAlloc(kGmemMoveable, 3);
    auto* p = static_cast<uint8_t*>(FxGlobalLock(h));
    p[0] = 7, p[1] = 8, p[2] = 9;
    FxGlobalUnlock(h);
    // The handle stays the same, but the address may change, so p is fetched again with a new
    // lock.
    ASSERT_EQ(FxGlobalReAlloc(h, 6, 0), h);
    EXPECT_EQ(FxGlobalSize(h), 6u);
    p = static_cast<uint8_t*>(FxGlobalLock(h));
    const uint8_t expected[6] = {7, 8, 9, 0, 0, 0};
    EXPECT_EQ(std::memcmp(p, expected, 6), 0);
    FxGlobalUnlock(h);
    FxGlobalFree(h);
}

TEST_F(GlobalMemory, ALockedBlockDoesNotGrow)
{
    GlobalHandle h = FxGlobalAlloc(kGmemMoveable, 8);
    // Growing might have to move the bytes, which would leave this pointer dangling.
    void* p = FxGlobalLock(h);
    EXPECT_EQ(FxGlobalReAlloc(h, 64, 0), nullptr);
    EXPECT_EQ(FxGlobalSize(h), 8u);
    EXPECT_EQ(FxGlobalReAlloc(h, 4, 0), h);  // shrinking in place keeps the address
    EXPECT_EQ(FxGlobalLock(h), p);
    FxGlobalFree(h);
}

TEST_F(GlobalMemory, NthAllocationFailsOnceThenAllocationsWorkAgain)
{
    const int live = FxGlobalLiveBlocks();
    // The count starts at the next allocation, so of the three below the second fails and two
    // blocks stay live.
    FxGlobalFailNthAllocation(2);
    GlobalHandle first = FxGlobalAlloc(kGmemMoveable, 4);
    GlobalHandle second = FxGlobalAlloc(kGmemMoveable, 4);
    GlobalHandle third = FxGlobalAlloc(kGmemMoveable, 4);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(FxGlobalLiveBlocks(), live + 2);
    FxGlobalFree(first);
    FxGlobalFree(third);
}

TEST_F(GlobalMemory, InjectedFailuresCoverReallocationAndLocks)
{
    GlobalHandle h = FxGlobalAlloc(kGmemMoveable, 4);
    FxGlobalFailAllocations(true);
    EXPECT_EQ(FxGlobalAlloc(kGmemMoveable, 4), nullptr);
    EXPECT_EQ(FxGlobalReAlloc(h, 16, 0), nullptr);
    EXPECT_EQ(FxGlobalSize(h), 4u);  // a failed reallocation leaves the block alone
    // Allocations are allowed again before locks are made to fail, so the null below comes from
    // the lock switch alone.
    FxGlobalFailAllocations(false);
    FxGlobalFailLocks(true);
    EXPECT_EQ(FxGlobalLock(h), nullptr);
    FxGlobalResetFailures();
    EXPECT_NE(FxGlobalLock(h), nullptr);
    FxGlobalFree(h);
}

TEST_F(GlobalMemory, NullHandlesAreHarmless)
{
    EXPECT_EQ(FxGlobalLock(nullptr), nullptr);
    EXPECT_FALSE(FxGlobalUnlock(nullptr));
    EXPECT_EQ(FxGlobalSize(nullptr), 0u);
    // Null is also the answer to a successful free, so the result cannot tell the two apart.
    EXPECT_EQ(FxGlobalFree(nullptr), nullptr);
    EXPECT_EQ(FxGlobalReAlloc(nullptr, 4, 0), nullptr);
}

}  // namespace
