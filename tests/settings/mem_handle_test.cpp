/*
 * Checks the life of a MemHandle from NewMemHandle to DisposeMemHandle, both when memory is
 * available and when the block, its lock or the record itself cannot be had. Failures are switched
 * on inside a test and reset in TearDown, so one test's failure does not reach the next.
 */
#include "settings/mem_handle.h"

#include <gtest/gtest.h>

namespace {

class MemHandles : public ::testing::Test {
protected:
    void TearDown() override
    {
        FxGlobalResetFailures();
        FxAllocResetFailures();
    }
};

TEST_F(MemHandles, NewHandleIsLockedZeroFilledAndSized)
{
    const int blocks = FxGlobalLiveBlocks();
    MemHandle* h = NewMemHandle(12);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(h->pointer, nullptr);
    ASSERT_NE(h->handle, nullptr);
    EXPECT_EQ(MemHandleSize(h), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(static_cast<uint8_t*>(h->pointer)[i], 0);
    DisposeMemHandle(h);
    EXPECT_EQ(FxGlobalLiveBlocks(), blocks);
}

TEST_F(MemHandles, FailedBlockLeavesARecordWithoutPointer)
{
    FxGlobalFailAllocations(true);
    MemHandle* h = NewMemHandle(12);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->pointer, nullptr);
    EXPECT_EQ(h->handle, nullptr);
    EXPECT_EQ(MemHandleSize(h), 0u);
    DisposeMemHandle(h);
}

TEST_F(MemHandles, FailedLockLeavesPointerNullAndDisposeStillFreesTheBlock)
{
    // Taken before the handle exists, so an equal count after disposal proves the block was freed
    // although its pointer was null.
    const int blocks = FxGlobalLiveBlocks();
    FxGlobalFailLocks(true);
    MemHandle* h = NewMemHandle(4);
    FxGlobalFailLocks(false);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->pointer, nullptr);
    EXPECT_NE(h->handle, nullptr);
    DisposeMemHandle(h);
    EXPECT_EQ(FxGlobalLiveBlocks(), blocks);
}

TEST_F(MemHandles, RecordThatCannotBeHadIsNull)
{
    const int blocks = FxGlobalLiveBlocks();
    // The record is what fails here, so an unchanged block count shows that no block is left
    // without an owner.
    FxAllocFailNth(1);
    EXPECT_EQ(NewMemHandle(4), nullptr);
    EXPECT_EQ(FxGlobalLiveBlocks(), blocks);
}

TEST_F(MemHandles, NullIsHarmless)
{
    DisposeMemHandle(nullptr);
    EXPECT_EQ(MemHandleSize(nullptr), 0u);
}

}  // namespace
