// The processor count and the thread test hooks, the same over either build's threads.
#include "threads.h"

#include <atomic>

#include "shared/thread_counts.h"

namespace {

std::atomic<int> gProcessorOverride{0};
std::atomic<int> gFailNthStart{0};
std::atomic<int> gThreadsStarted{0};
std::atomic<int> gThreadsLive{0};

}  // namespace

int GetProcessorCount()
{
    const int forced = gProcessorOverride.load();
    if (forced > 0)
        return forced;
    const uint32_t n = threads::SystemProcessorCount();
    return n == 0 ? 1 : static_cast<int>(n);
}

void SetProcessorCountForTesting(int n)
{
    gProcessorOverride.store(n > 0 ? n : 0);
}

bool threads::StartFailsForTesting()
{
    int n = gFailNthStart.load();
    while (n > 0 && !gFailNthStart.compare_exchange_weak(n, n - 1)) {
    }
    return n == 1;
}

void threads::CountStarted()
{
    ++gThreadsStarted;
    ++gThreadsLive;
}

void threads::CountJoined()
{
    --gThreadsLive;
}

void FxThreadFailNthStart(int n)
{
    gFailNthStart.store(n > 0 ? n : 0);
}

int FxThreadsStarted()
{
    return gThreadsStarted.load();
}

int FxThreadsLive()
{
    return gThreadsLive.load();
}
