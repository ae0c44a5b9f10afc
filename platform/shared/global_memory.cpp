// The test hooks of global memory, the same over either build's blocks.
#include "global_memory.h"

#include <atomic>

#include "shared/any_allocation.h"
#include "shared/global_memory_counts.h"
#include "shared/injected_failures.h"

namespace {

InjectedFailures gAllocationFailures;
std::atomic<bool> gFailLocks{false};
std::atomic<int> gLiveBlocks{0};

}  // namespace

bool globalmemory::AllocationFails()
{
    // Both counts see every attempt, whichever of them fails it.
    const bool injected = gAllocationFailures.Take();
    return anyallocation::Fails() || injected;
}
bool globalmemory::LockFails() { return gFailLocks.load(); }
void globalmemory::CountAllocated() { ++gLiveBlocks; }
void globalmemory::CountFreed() { --gLiveBlocks; }

void FxGlobalFailNthAllocation(int n) { gAllocationFailures.FailNth(n); }
void FxGlobalFailAllocations(bool on) { gAllocationFailures.FailAll(on); }
void FxGlobalFailLocks(bool on) { gFailLocks.store(on); }

void FxGlobalResetFailures()
{
    gAllocationFailures.Reset();
    gFailLocks.store(false);
}

int FxGlobalLiveBlocks() { return gLiveBlocks.load(); }
