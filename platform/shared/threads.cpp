// The processor count and the thread test hooks, the same over either build's threads.
#include "threads.h"

#include <atomic>

#include "shared/injected_failures.h"
#include "shared/thread_counts.h"

namespace {

// Answers the processor count, which tests can override, and keeps the counters behind the thread
// test hooks. They are atomic, so threads may update them without a lock.
std::atomic<int> gProcessorOverride{0};
InjectedFailures gFailedStarts;
std::atomic<int> gThreadsStarted{0};
std::atomic<int> gThreadsLive{0};

}  // namespace

int GetProcessorCount()
{
    const int forced = gProcessorOverride.load();
    if (forced > 0)
        return forced;
    const uint32_t n = threads::SystemProcessorCount();
    // An unknown count becomes 1, so callers can divide by it.
    return n == 0 ? 1 : static_cast<int>(n);
}

void SetProcessorCountForTesting(int n)
{
    gProcessorOverride.store(n > 0 ? n : 0);
}

bool threads::StartFailsForTesting()
{
    return gFailedStarts.Take();
}

void threads::CountStarted()
{
    ++gThreadsStarted;
    ++gThreadsLive;
}

// A thread that has ended still counts as live until it is joined.
void threads::CountJoined()
{
    --gThreadsLive;
}

void FxThreadFailNthStart(int n)
{
    gFailedStarts.FailNth(n);
}

int FxThreadsStarted()
{
    return gThreadsStarted.load();
}

int FxThreadsLive()
{
    return gThreadsLive.load();
}
