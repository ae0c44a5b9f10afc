// The system's global heap (see global_heap.h).
#include "win32/global_heap.h"

#include "win32/win32_system.h"

void* HeapBlockAlloc(bool moveable, uint32_t size)
{
    return GlobalAlloc(GMEM_ZEROINIT | (moveable ? GMEM_MOVEABLE : GMEM_FIXED), size);
}

void* HeapBlockReAlloc(void* block, uint32_t size)
{
    // A locked block stays where it is: without GMEM_MOVEABLE the system resizes in place or fails.
    const bool locked = (GlobalFlags(block) & GMEM_LOCKCOUNT) != 0;
    return GlobalReAlloc(block, size, GMEM_ZEROINIT | (locked ? 0u : static_cast<UINT>(GMEM_MOVEABLE)));
}

void* HeapBlockLock(void* block) { return GlobalLock(block); }
bool HeapBlockUnlock(void* block) { return GlobalUnlock(block) != 0; }
uint32_t HeapBlockSize(void* block) { return static_cast<uint32_t>(GlobalSize(block)); }
bool HeapBlockFree(void* block) { return GlobalFree(block) == nullptr; }
