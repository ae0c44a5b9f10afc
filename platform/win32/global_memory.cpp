// Movable global memory over the system's global heap. Every block and every grown tail is
// zero-filled whatever the flags ask, as the portable form does.
#include "global_memory.h"

#include <atomic>

#include "win32/win32_system.h"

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

HGLOBAL Native(GlobalHandle handle) { return reinterpret_cast<HGLOBAL>(handle); }
GlobalHandle Ours(HGLOBAL handle) { return reinterpret_cast<GlobalHandle>(handle); }

// The system's flags for a request: always zero-filled; movable when asked.
UINT SystemFlags(uint32_t flags)
{
    return GMEM_ZEROINIT | ((flags & kGmemMoveable) != 0 ? GMEM_MOVEABLE : GMEM_FIXED);
}

}  // namespace

GlobalHandle FxGlobalAlloc(uint32_t flags, uint32_t size)
{
    if (InjectFailure())
        return nullptr;
    // A movable block of 0 bytes would be a discarded block that cannot be locked: keep one byte.
    HGLOBAL block = GlobalAlloc(SystemFlags(flags), size == 0 ? 1 : size);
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
    // A locked block stays where it is: without GMEM_MOVEABLE the system resizes in place or fails.
    const bool locked = (GlobalFlags(Native(handle)) & GMEM_LOCKCOUNT) != 0;
    const UINT systemFlags = GMEM_ZEROINIT | (locked ? 0u : static_cast<UINT>(GMEM_MOVEABLE));
    HGLOBAL block = GlobalReAlloc(Native(handle), size == 0 ? 1 : size, systemFlags);
    return Ours(block);
}

void* FxGlobalLock(GlobalHandle handle)
{
    if (handle == nullptr || gFailLocks.load())
        return nullptr;
    return GlobalLock(Native(handle));
}

bool FxGlobalUnlock(GlobalHandle handle)
{
    if (handle == nullptr)
        return false;
    return GlobalUnlock(Native(handle)) != 0;
}

uint32_t FxGlobalSize(GlobalHandle handle)
{
    if (handle == nullptr)
        return 0;
    return static_cast<uint32_t>(GlobalSize(Native(handle)));
}

GlobalHandle FxGlobalFree(GlobalHandle handle)
{
    if (handle == nullptr)
        return nullptr;
    // The system frees locked blocks as well.
    if (GlobalFree(Native(handle)) != nullptr)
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
