// Global memory over the C heap. A handle is a small record that owns the block, so a block can
// move when it is reallocated unlocked, as a movable block may.
#include "global_memory.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "shared/global_memory_counts.h"

struct GlobalBlock {
    uint8_t* bytes;
    uint32_t size;
    uint32_t lockCount;
};

namespace {

std::mutex gMutex;  // guards every block's lock count

}  // namespace

GlobalHandle FxGlobalAlloc(uint32_t flags, uint32_t size)
{
    (void)flags;  // every block is movable and zero-filled here
    if (globalmemory::AllocationFails())
        return nullptr;
    auto* block = static_cast<GlobalBlock*>(std::malloc(sizeof(GlobalBlock)));
    if (!block)
        return nullptr;
    block->bytes = static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
    if (!block->bytes) {
        std::free(block);
        return nullptr;
    }
    block->size = size;
    block->lockCount = 0;
    globalmemory::CountAllocated();
    return block;
}

GlobalHandle FxGlobalReAlloc(GlobalHandle handle, uint32_t size, uint32_t flags)
{
    (void)flags;
    if (!handle)
        return nullptr;
    std::lock_guard<std::mutex> lock(gMutex);
    if (globalmemory::AllocationFails())
        return nullptr;
    if (handle->lockCount > 0 && size > handle->size)
        return nullptr;  // a locked block cannot move, and growing it in place is not promised
    auto* bytes = static_cast<uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
    if (!bytes)
        return nullptr;
    if (handle->lockCount > 0) {
        // Shrinking a locked block keeps its address: only the size changes.
        std::free(bytes);
        handle->size = size;
        return handle;
    }
    std::memcpy(bytes, handle->bytes, size < handle->size ? size : handle->size);
    std::free(handle->bytes);
    handle->bytes = bytes;
    handle->size = size;
    return handle;
}

void* FxGlobalLock(GlobalHandle handle)
{
    if (!handle)
        return nullptr;
    std::lock_guard<std::mutex> lock(gMutex);
    if (globalmemory::LockFails())
        return nullptr;
    ++handle->lockCount;
    return handle->bytes;
}

bool FxGlobalUnlock(GlobalHandle handle)
{
    if (!handle)
        return false;
    std::lock_guard<std::mutex> lock(gMutex);
    if (handle->lockCount > 0)
        --handle->lockCount;
    return handle->lockCount > 0;
}

uint32_t FxGlobalSize(GlobalHandle handle)
{
    if (!handle)
        return 0;
    std::lock_guard<std::mutex> lock(gMutex);
    return handle->size;
}

GlobalHandle FxGlobalFree(GlobalHandle handle)
{
    if (!handle)
        return nullptr;
    std::free(handle->bytes);
    std::free(handle);
    globalmemory::CountFreed();
    return nullptr;
}
