// The processor count and the thread test hooks, the same over either build's threads.
#include "threads.h"

#include <atomic>
#include <sstream>

#include "shared/injected_failures.h"
#include "shared/thread_counts.h"

namespace {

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
    // A count of 0 means the system did not say; callers still get at least 1.
    return n == 0 ? 1 : static_cast<int>(n);
}

uint32_t threads::QuotaProcessors(int64_t quota, int64_t period)
{
    if (quota <= 0 || period <= 0)
        return 0;
    // Adding period - 1 before dividing rounds up: 150000 per 100000 gives 249999 / 100000 = 2,
    // and 1 per 100000 still gives 1.
    const int64_t n = (quota + period - 1) / period;
    return n > 4096 ? 4096u : static_cast<uint32_t>(n);
}

uint32_t threads::CpuMaxProcessors(const std::string& text)
{
    std::istringstream in(text);
    std::string quota;
    int64_t period = 0;
    // A text lacking either field ends here, and so does "max", which std::stoll could not parse.
    if (!(in >> quota >> period) || quota == "max")
        return 0;
    // std::stoll throws when the quota is no number or does not fit; both then count as no quota.
    try {
        return QuotaProcessors(std::stoll(quota), period);
    } catch (const std::exception&) {
        return 0;
    }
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

// A thread that has ended stays in the live count until it is joined.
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
