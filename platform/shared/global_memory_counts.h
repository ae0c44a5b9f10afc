#pragma once
// What both builds' global memory shares: the injected failures and the count of live blocks.

namespace globalmemory {

// True when this allocation or reallocation is to fail (FxGlobalFailNthAllocation and
// FxGlobalFailAllocations); it counts against the nth.
bool AllocationFails();
// True while FxGlobalFailLocks is on.
bool LockFails();
// A block was made, or freed (FxGlobalLiveBlocks).
void CountAllocated();
void CountFreed();

}  // namespace globalmemory
