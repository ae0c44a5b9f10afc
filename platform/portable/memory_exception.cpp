// The class library's allocator: the C heap, raising CMemoryException instead of answering null.
#include "memory_exception.h"

#include <atomic>
#include <cstdlib>

#include "shared/any_allocation.h"
#include "shared/injected_failures.h"

namespace {

InjectedFailures gFailures;
std::atomic<int> gLive{0};

}  // namespace

namespace {

// Both counts see every attempt, whichever of them fails it.
void ThrowIfInjected()
{
    const bool injected = gFailures.Take();
    if (anyallocation::Fails() || injected)
        throw CMemoryException();
}

}  // namespace

void* FxAllocate(std::size_t size)
{
    ThrowIfInjected();
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        throw CMemoryException();
    ++gLive;
    return block;
}

void* FxAllocateZeroed(std::size_t size)
{
    ThrowIfInjected();
    void* block = std::calloc(size == 0 ? 1 : size, 1);
    if (!block)
        throw CMemoryException();
    ++gLive;
    return block;
}

void FxFree(void* block) noexcept
{
    if (!block)
        return;
    std::free(block);
    --gLive;
}

void FxAllocFailNth(int n) { gFailures.FailNth(n); }
void FxAllocFailAll(bool on) { gFailures.FailAll(on); }
void FxAllocResetFailures() { gFailures.Reset(); }

int FxAllocLiveBlocks()
{
    return gLive.load();
}
