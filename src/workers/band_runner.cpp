#include "workers/band_runner.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "workers/worker_pool.h"

namespace {

constexpr int32_t kMaxJobs = kMaxBandSlots - 1;

// What the participants of one RunBands share: the next unclaimed item and the first failure.
struct BandClaims
{
    BandWork* work = nullptr;
    int32_t count = 0;
    int32_t grain = 1;
    std::atomic<int32_t> next{0};
    std::atomic<bool> failed{false};

    // Claims and runs items until none are left or a band failed; the exception is kept in error.
    void Run(int32_t slot, std::exception_ptr& error)
    {
        try {
            while (!failed.load(std::memory_order_relaxed)) {
                const int32_t first = next.fetch_add(grain, std::memory_order_relaxed);
                if (first >= count)
                    break;
                work->RunItems(slot, first, std::min(count, first + grain));
            }
        } catch (...) {
            error = std::current_exception();
            failed.store(true, std::memory_order_relaxed);
        }
    }
};

// Runs with the caller's floating-point state, as every pool job does.
class BandJob : public PoolJob
{
  public:
    void Execute() override { claims->Run(slot, error); }

    BandClaims* claims = nullptr;
    int32_t slot = 0;
    std::exception_ptr error;
};

}  // namespace

int32_t BandSlots(const WorkerPool* pool)
{
    return pool == nullptr ? 1 : 1 + std::clamp<int32_t>(pool->RunningWorkers(), 0, kMaxJobs);
}

void RunBands(WorkerPool* pool, int32_t count, int32_t grain, BandWork& work, int32_t slotLimit)
{
    if (count <= 0)
        return;
    BandClaims claims;
    claims.work = &work;
    claims.count = count;
    claims.grain = std::max<int32_t>(grain, 1);
    BandJob jobs[kMaxJobs];
    // No more jobs than claims beyond the caller's first: a job with nothing to claim only costs.
    const int32_t claimsLeft = (count - 1) / claims.grain;
    const int32_t wanted = std::min({BandSlots(pool), slotLimit, claimsLeft + 1}) - 1;
    int32_t posted = 0;
    for (int32_t i = 0; i < wanted; ++i) {
        BandJob& job = jobs[posted];
        job.claims = &claims;
        job.slot = posted + 1;
        // A job that cannot be queued gets no reply; its items are claimed by the others.
        if (pool->PostJob(&job) == 0)
            ++posted;
    }
    std::exception_ptr error;
    claims.Run(0, error);
    if (posted > 0)
        pool->WaitReplies(posted);
    for (int32_t i = 0; i < posted && !error; ++i)
        error = jobs[i].error;
    if (error)
        std::rethrow_exception(error);
}
