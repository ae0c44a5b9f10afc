/*
 * Pairs the allocating and locking of a global block with its unlocking and freeing, so a record
 * that failed halfway can still be handed to the disposer.
 */
#include "settings/mem_handle.h"

#include <new>

MemHandle* NewMemHandle(uint32_t size)
{
    MemHandle* h = nullptr;
    try {
        h = new MemHandle;
    } catch (const CMemoryException&) {
        return nullptr;  // the record is answered as null, as its allocator gave nothing
    }
    h->handle = FxGlobalAlloc(kGmemMoveable | kGmemZeroInit, size);
    if (h->handle)
        h->pointer = FxGlobalLock(h->handle);
    return h;
}

void DisposeMemHandle(MemHandle* h)
{
    if (!h)
        return;
    if (h->handle) {
        // A null pointer here means the lock failed, so there is none to undo before the free.
        if (h->pointer)
            FxGlobalUnlock(h->handle);
        FxGlobalFree(h->handle);
    }
    delete h;
}

uint32_t MemHandleSize(const MemHandle* h)
{
    if (!h || !h->handle)
        return 0;
    return FxGlobalSize(h->handle);
}
