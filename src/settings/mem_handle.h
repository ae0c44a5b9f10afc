#pragma once
// MemHandle: a movable, zero-filled global-memory block kept locked, as pointer and handle. The
// host's global data and the settings values travel in it.
#include <cstdint>

#include "global_memory.h"
#include "memory_exception.h"

struct MemHandle : CObject {
    void* pointer = nullptr;        // locked address of the block; null when no block was made
    GlobalHandle handle = nullptr;  // null when the allocation failed
};

// A record with a locked, zero-filled block of size bytes. Null when the record cannot be had; a
// record whose block (or its lock) failed has a null pointer, which callers treat as a failure.
MemHandle* NewMemHandle(uint32_t size);
// Unlocks and frees the block (when there is one) and deletes the record; nothing for null.
void DisposeMemHandle(MemHandle* h);
// The block's size as the memory system reports it; 0 for null or a record without a block.
uint32_t MemHandleSize(const MemHandle* h);
