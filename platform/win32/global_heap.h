#pragma once
// The system's global heap behind global_memory.cpp, kept apart because the system headers use
// the name GlobalHandle for a function of their own. Blocks are the system's handles.
#include <cstdint>

// A zero-filled block (movable or fixed); null on failure.
void* HeapBlockAlloc(bool moveable, uint32_t size);
// Resizes, zero-filling a grown tail; a locked block is resized in place or not at all. Null on
// failure (the block unchanged).
void* HeapBlockReAlloc(void* block, uint32_t size);
void* HeapBlockLock(void* block);
// True while the block stays locked.
bool HeapBlockUnlock(void* block);
uint32_t HeapBlockSize(void* block);
bool HeapBlockFree(void* block);
