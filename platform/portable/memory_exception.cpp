// The class library's allocator: the C heap, raising CMemoryException instead of answering null.
#include "memory_exception.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex gMutex;
int gFailNth = 0;
bool gFailAll = false;
std::atomic<int> gLive{0};

bool InjectFailure()
{
    std::lock_guard<std::mutex> lock(gMutex);
    if (gFailAll)
        return true;
    if (gFailNth > 0 && --gFailNth == 0)
        return true;
    return false;
}

}  // namespace

void* FxAllocate(std::size_t size)
{
    if (InjectFailure())
        throw CMemoryException();
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block)
        throw CMemoryException();
    ++gLive;
    return block;
}

void FxFree(void* block) noexcept
{
    if (!block)
        return;
    std::free(block);
    --gLive;
}

void FxAllocFailNth(int n)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gFailNth = n > 0 ? n : 0;
}

void FxAllocFailAll(bool on)
{
    std::lock_guard<std::mutex> lock(gMutex);
    gFailAll = on;
}

void FxAllocResetFailures()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gFailNth = 0;
    gFailAll = false;
}

int FxAllocLiveBlocks()
{
    return gLive.load();
}
