/*
 * Exercises the allocator through injected failures and a count of live blocks. Each check
 * compares the count with one taken at the start of the test, so blocks that were already live do
 * not matter. The fixture clears injected failures after each test, or a fail-all setting would
 * reach the next one.
 */
#include "memory_exception.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace {

class Allocator : public ::testing::Test {
protected:
    void TearDown() override { FxAllocResetFailures(); }
};

struct Counted : CObject {
    int value = 5;
};

struct Throws {
    Throws() { throw std::runtime_error("constructor failed"); }
};

TEST_F(Allocator, InjectedFailureRaisesTheMemoryException)
{
    FxAllocFailNth(1);
    EXPECT_THROW(FxAllocate(16), CMemoryException);
    void* p = FxAllocate(16);  // only the one allocation failed
    EXPECT_NE(p, nullptr);
    FxFree(p);
}

TEST_F(Allocator, ClassObjectsComeFromTheAllocator)
{
    const int live = FxAllocLiveBlocks();
    Counted* c = new Counted;
    EXPECT_EQ(FxAllocLiveBlocks(), live + 1);
    delete c;
    EXPECT_EQ(FxAllocLiveBlocks(), live);
    FxAllocFailAll(true);
    // Both the class's own new and the array helper must draw on the allocator that now fails.
    EXPECT_THROW(new Counted, CMemoryException);
    EXPECT_THROW(FxNewArray<int*>(3), CMemoryException);
}

TEST_F(Allocator, FxNewFreesTheMemoryWhenTheConstructorThrows)
{
    const int live = FxAllocLiveBlocks();
    EXPECT_THROW(FxNew<Throws>(), std::runtime_error);
    EXPECT_EQ(FxAllocLiveBlocks(), live);
}

TEST_F(Allocator, NewArraysAreValueInitialised)
{
    int** items = FxNewArray<int*>(4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(items[i], nullptr);
    FxDeleteArray(items);
}

TEST_F(Allocator, MemoryExceptionIsAClassLibraryException)
{
    try {
        FxAllocFailAll(true);
        FxAllocate(1);
        // Reached when nothing was thrown, so a silent success fails the test.
        FAIL();
    } catch (const CException&) {
        SUCCEED();
    }
}

}  // namespace
