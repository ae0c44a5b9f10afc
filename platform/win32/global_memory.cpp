// Movable global memory over the system's global heap. Every block and every grown tail is
// zero-filled whatever the flags ask, as the portable form does.
#include "global_memory.h"

#include <atomic>

#include "win32/global_heap.h"

namespace {

std::atomic<int> gFailNth{0};
std::atomic<bool> gFailAll{false};
std::atomic<bool> gFailLocks{false};
std::atomic<int> gLive{0};

bool InjectFailure()
{
    if (gFailAll.load())
        return true;
    int n = gFailNth.load();
    while (n > 0 && !gFailNth.compare_exchange_weak(n, n - 1)) {
    }
    return n == 1;
}

void* Native(GlobalHandle handle) { return static_cast<void*>(handle); }
GlobalHandle Ours(void* handle) { return static_cast<GlobalHandle>(handle); }

}  // namespace

GlobalHandle FxGlobalAlloc(uint32_t flags, uint32_t size)
{
    if (InjectFailure())
        return nullptr;
    // A movable block of 0 bytes would be a discarded block that cannot be locked: keep one byte.
    void* block = HeapBlockAlloc((flags & kGmemMoveable) != 0, size == 0 ? 1 : size);
    if (block == nullptr)
        return nullptr;
    ++gLive;
    return Ours(block);
}

GlobalHandle FxGlobalReAlloc(GlobalHandle handle, uint32_t size, uint32_t flags)
{
    (void)flags;
    if (handle == nullptr || InjectFailure())
        return nullptr;
    return Ours(HeapBlockReAlloc(Native(handle), size == 0 ? 1 : size));
}

void* FxGlobalLock(GlobalHandle handle)
{
    if (handle == nullptr || gFailLocks.load())
        return nullptr;
    return HeapBlockLock(Native(handle));
}

bool FxGlobalUnlock(GlobalHandle handle)
{
    if (handle == nullptr)
        return false;
    return HeapBlockUnlock(Native(handle));
}

uint32_t FxGlobalSize(GlobalHandle handle)
{
    if (handle == nullptr)
        return 0;
    return HeapBlockSize(Native(handle));
}

GlobalHandle FxGlobalFree(GlobalHandle handle)
{
    if (handle == nullptr)
        return nullptr;
    // The system frees locked blocks as well.
    if (!HeapBlockFree(Native(handle)))
        return handle;
    --gLive;
    return nullptr;
}

void FxGlobalFailNthAllocation(int n) { gFailNth.store(n > 0 ? n : 0); }
void FxGlobalFailAllocations(bool on) { gFailAll.store(on); }
void FxGlobalFailLocks(bool on) { gFailLocks.store(on); }

void FxGlobalResetFailures()
{
    gFailNth.store(0);
    gFailAll.store(false);
    gFailLocks.store(false);
}

int FxGlobalLiveBlocks() { return gLive.load(); }
