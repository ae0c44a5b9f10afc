// Movable global memory over the system's global heap. Every block and every grown tail is
// zero-filled whatever the flags ask, as the portable form does.
#include "global_memory.h"

#include "shared/global_memory_counts.h"
#include "win32/global_heap.h"

namespace {

void* Native(GlobalHandle handle) { return static_cast<void*>(handle); }
GlobalHandle Ours(void* handle) { return static_cast<GlobalHandle>(handle); }

}  // namespace

GlobalHandle FxGlobalAlloc(uint32_t flags, uint32_t size)
{
    if (globalmemory::AllocationFails())
        return nullptr;
    // A movable block of 0 bytes would be a discarded block that cannot be locked: keep one byte.
    void* block = HeapBlockAlloc((flags & kGmemMoveable) != 0, size == 0 ? 1 : size);
    if (block == nullptr)
        return nullptr;
    globalmemory::CountAllocated();
    return Ours(block);
}

GlobalHandle FxGlobalReAlloc(GlobalHandle handle, uint32_t size, uint32_t flags)
{
    (void)flags;
    if (handle == nullptr || globalmemory::AllocationFails())
        return nullptr;
    return Ours(HeapBlockReAlloc(Native(handle), size == 0 ? 1 : size));
}

void* FxGlobalLock(GlobalHandle handle)
{
    if (handle == nullptr || globalmemory::LockFails())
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
    globalmemory::CountFreed();
    return nullptr;
}
