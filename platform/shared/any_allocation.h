#pragma once
// The injected failures counted over every allocation: the allocator's blocks (FxAllocate) and
// global memory (FxGlobalAlloc, FxGlobalReAlloc) together, so that a test can walk each allocation
// point of a whole command in turn (FxAnyAllocFailNth).

namespace anyallocation {

// Counts this attempt (FxAnyAllocAttempts); true when it is the one to fail.
bool Fails();

}  // namespace anyallocation
