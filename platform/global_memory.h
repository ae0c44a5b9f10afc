#pragma once
// Movable global memory: the blocks the host keeps for the module and the packed bitmaps.
//
// A block is named by a handle and reached through a lock: FxGlobalLock gives its address, which
// stays valid until the matching FxGlobalUnlock. Blocks are movable: reallocating an unlocked
// block may give it a new address. The portable form zero-fills every block and every grown
// tail whatever the flags ask, so no caller ever reads indeterminate bytes.
//
// Thread-safe: pixel code on worker threads may allocate.
#include <cstdint>

struct GlobalBlock;
using GlobalHandle = GlobalBlock*;

inline constexpr uint32_t kGmemFixed = 0x0000;
inline constexpr uint32_t kGmemMoveable = 0x0002;
inline constexpr uint32_t kGmemZeroInit = 0x0040;

// A new block of size bytes (size 0 gives a block of 0 bytes); null when the allocation fails.
GlobalHandle FxGlobalAlloc(uint32_t flags, uint32_t size);
// Resizes the block, keeping the first min(old, new) bytes; null (and the block unchanged) on
// failure. A locked block is not moved, and then only fails as an injected failure would.
GlobalHandle FxGlobalReAlloc(GlobalHandle handle, uint32_t size, uint32_t flags);
// The block's address and one more lock; null for a null handle or an injected lock failure.
void* FxGlobalLock(GlobalHandle handle);
// One lock fewer; true while the block stays locked, false once its lock count reaches 0.
bool FxGlobalUnlock(GlobalHandle handle);
// The size asked for when the block was made or last reallocated; 0 for a null handle.
uint32_t FxGlobalSize(GlobalHandle handle);
// Frees the block (locked or not); returns null on success, as the system call does.
GlobalHandle FxGlobalFree(GlobalHandle handle);

// Test hooks. Allocations and reallocations are counted together from the last reset.
// Fail the nth allocation from now (1 = the next one); 0 turns it off.
void FxGlobalFailNthAllocation(int n);
// While on, every allocation and reallocation fails.
void FxGlobalFailAllocations(bool on);
// While on, every lock fails.
void FxGlobalFailLocks(bool on);
// Turns every injected failure off.
void FxGlobalResetFailures();
// Blocks made and not yet freed.
int FxGlobalLiveBlocks();
