#pragma once
// Runs independent items (rows, or columns) of one pass in bands on the render's worker pool. The
// calling thread posts one job per running worker and takes part itself; every participant claims
// the next `grain` items until none are left, so a worker that starts late simply claims fewer.
// Which participant runs an item never changes its result: a band writes only its own items'
// outputs and its own slot's scratch, and reads what no band writes.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "memory_exception.h"

class WorkerPool;

// The work of one pass.
class BandWork
{
  public:
    virtual ~BandWork() = default;
    // Items [first, end) on the participant that owns scratch slot `slot` (0 is the calling thread;
    // a slot never runs on two threads at once).
    virtual void RunItems(int32_t slot, int32_t first, int32_t end) = 0;
};

// Slots are numbered below this: the calling thread and at most eight jobs.
inline constexpr int32_t kMaxBandSlots = 9;

// A buffer of trivial values from the framework's allocator, grown on demand (contents then
// unspecified): the scratch of a pass, reached by --fail-alloc like every other block. Get raises
// CMemoryException when the memory cannot be had (in a band: raised again on RunBands' caller).
template <class T>
class ScratchBuffer
{
    static_assert(std::is_trivially_destructible_v<T>, "scratch holds trivial values");

  public:
    ScratchBuffer() = default;
    ~ScratchBuffer() { FxFree(data_); }
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;

    // At least count values.
    T* Get(std::size_t count)
    {
        if (count > count_ || data_ == nullptr) {
            FxFree(data_);
            data_ = nullptr;
            count_ = 0;
            if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw CMemoryException();
            data_ = static_cast<T*>(FxAllocate(count == 0 ? 1 : count * sizeof(T)));
            count_ = count;
        }
        return data_;
    }

  private:
    T* data_ = nullptr;
    std::size_t count_ = 0;
};

// One scratch buffer per band slot.
template <class T>
class SlotScratch
{
  public:
    T* Get(int32_t slot, std::size_t count) { return buffers_[slot].Get(count); }

  private:
    ScratchBuffer<T> buffers_[kMaxBandSlots];
};

// The scratch slots RunBands may use with this pool: its running workers and the calling thread;
// 1 without a pool.
int32_t BandSlots(const WorkerPool* pool);

// Runs items [0, count) of work and returns when all have run. Without a pool, or when nothing can
// be posted, the calling thread runs them all. Bands run with the caller's floating-point state. An
// exception raised in a band (on any thread) stops the claiming and is raised again here once
// every posted job has answered. At most slotLimit slots are used (slots 0 .. slotLimit - 1).
void RunBands(WorkerPool* pool, int32_t count, int32_t grain, BandWork& work, int32_t slotLimit = 64);

// RunBands with a callable f(slot, first, end) as the work.
template <class F>
void RunBandsOf(WorkerPool* pool, int32_t count, int32_t grain, F&& f, int32_t slotLimit = 64)
{
    struct Work final : BandWork
    {
        explicit Work(F& fIn) : f(fIn) {}
        void RunItems(int32_t slot, int32_t first, int32_t end) override { f(slot, first, end); }
        F& f;
    } work(f);
    RunBands(pool, count, grain, work, slotLimit);
}
