/*
 * Runs a worker pool and its two mailboxes through normal work, busy workers, failed thread starts
 * and exhausted memory. Work goes out through the job mailbox, a worker takes it, and each message
 * taken leaves one reply, so a test that posts n messages waits for n replies before it reads
 * results or lets its jobs go out of scope. Processor count and injected failures are switches
 * outside the pool; the count matters only while a pool or mailbox is being built. Tests for
 * leftovers take the live thread and block counts first and compare them once the pool or mailbox
 * is gone.
 */
#include "workers/worker_pool.h"

#include <atomic>
#include <ctime>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/watchdog.h"
#include "x87_control.h"

namespace {

class Pool : public ::testing::Test {
protected:
    // GoogleTest calls this even when an ASSERT has ended the test early, so a count or failure
    // set by one test cannot reach the next. A pool local to the test body is already destroyed by
    // then.
    void TearDown() override
    {
        SetProcessorCountForTesting(0);
        FxThreadFailNthStart(0);
        FxAllocResetFailures();
    }
};

// One worker per processor beside the owner's, 1 to 4; polling only while the workers and the
// owner have a processor each.
struct ThreadCase {
    int processors;
    int threads;
    bool polls;
};
// The thread count is processors minus one, held between 1 and 4: 8 gives 7, cut to 4, while 1
// gives 0, raised to 1. In that last case worker and owner share a processor, so polling would
// only keep the other from running.
constexpr ThreadCase kThreadCases[] = {{8, 4, true}, {5, 4, true}, {4, 3, true}, {2, 1, true}, {1, 1, false}};

TEST_F(Pool, StartsOneThreadPerProcessorBesideTheOwnersAtMostFourAndStopsThemAll)
{
    for (const ThreadCase& c : kThreadCases) {
        SCOPED_TRACE(c.processors);
        SetProcessorCountForTesting(c.processors);
        // The live count must come back to this value, while the started count only grows, so the
        // two together show that threads were really created and then ended.
        const int live = FxThreadsLive();
        const int started = FxThreadsStarted();
        {
            WorkerPool pool;
            EXPECT_EQ(pool.ThreadCount(), c.threads);
            EXPECT_EQ(pool.JobMailbox().Polls(), c.polls);
            EXPECT_EQ(pool.ReplyMailbox().Polls(), c.polls);
            // Equal to ThreadCount only because no start fails here; a failed start lowers this
            // number and leaves ThreadCount as planned.
            EXPECT_EQ(pool.RunningWorkers(), c.threads);
            EXPECT_EQ(FxThreadsStarted(), started + c.threads);
            EXPECT_EQ(FxThreadsLive(), live + c.threads);
        }
        EXPECT_EQ(FxThreadsLive(), live);  // every thread joined before the pool is gone
    }
}

TEST_F(Pool, HasSeveralProcessorsFollowsTheCount)
{
    SetProcessorCountForTesting(1);
    EXPECT_FALSE(HasSeveralProcessors());
    SetProcessorCountForTesting(2);
    EXPECT_TRUE(HasSeveralProcessors());
}

// The pointers lead to atomics owned by the test and are used unchecked, so all three must be set
// before the job is posted.
struct CountJob : PoolJob {
    std::atomic<int>* count;
    std::atomic<int>* running;
    std::atomic<int>* peak;
    void Execute() override
    {
        const int now = ++*running;
        int seen = peak->load();
        // Raises the peak without a lock. A failed exchange reloads seen: with now 3 and seen 2,
        // if another worker stores 4 first, seen becomes 4 and the loop ends without lowering the
        // peak.
        while (now > seen && !peak->compare_exchange_weak(seen, now)) {
        }
        ++*count;
        --*running;
    }
};

TEST_F(Pool, EveryPostedJobRunsOnceBeforeWaitRepliesReturns)
{
    SetProcessorCountForTesting(4);
    std::atomic<int> count{0}, running{0}, peak{0};
    // Sized once, so the posted addresses stay valid, and declared before the pool, so an early
    // return from the ASSERT destroys the pool and stops its workers before the jobs they point
    // to.
    std::vector<CountJob> jobs(200);
    WorkerPool pool;
    for (CountJob& j : jobs) {
        j.count = &count;
        j.running = &running;
        j.peak = &peak;
        ASSERT_EQ(pool.PostJob(&j), 0);
    }
    EXPECT_EQ(pool.WaitReplies(static_cast<int32_t>(jobs.size())), 0);
    EXPECT_EQ(count.load(), 200);
    EXPECT_LE(peak.load(), 4);
    // Exactly as many replies were taken as jobs were posted, so none may be left.
    EXPECT_EQ(pool.ReplyMailbox().Count(), 0);
}

struct FloatStateJob : PoolJob {
    FloatState seen;
    void Execute() override { seen = GetFloatState(); }
};

TEST_F(Pool, EveryJobRunsWithItsPostersFloatingPointState)
{
    if (!HasX87Unit())
        GTEST_SKIP() << "no x87 unit";
    // 53-bit precision and rounding toward zero, neither a new thread's default; then the
    // poster's own state again, for a second job on the same worker.
    SetProcessorCountForTesting(2);
    // Two processors give one worker, so both jobs share a thread and the second would show any
    // state the first left behind. The pool is built before the state changes, so the worker does
    // not start out with the poster's settings.
    WorkerPool pool;
    const FloatState own = GetFloatState();
    FloatState poster = own;
    poster.x87 = 0x027F;
    poster.mxcsr = own.mxcsr | 0x6000u;
    FloatStateJob first, second;
    SetFloatState(poster);
    ASSERT_EQ(pool.PostJob(&first), 0);
    // Put back right after the post, perhaps before the worker has begun, so the first job can see
    // the poster's state only if it was captured at the post.
    SetFloatState(own);
    pool.WaitReplies(1);
    ASSERT_EQ(pool.PostJob(&second), 0);
    pool.WaitReplies(1);
    EXPECT_EQ(first.seen.x87, 0x027F);
    EXPECT_EQ(first.seen.mxcsr, poster.mxcsr);
    EXPECT_EQ(second.seen.x87, own.x87);
    EXPECT_EQ(second.seen.mxcsr, own.mxcsr);
}

#if defined(__linux__)
// Notes the processor time of the thread it runs on, in milliseconds.
struct ThreadTimeJob : PoolJob {
    double milliseconds = 0;
    void Execute() override
    {
        // This clock advances only while the calling thread uses a processor, so a worker asleep
        // on its mailbox adds nothing and a polling one does.
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        milliseconds = t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    }
};

TEST_F(Pool, AnIdlePoolStopsPolling)
{
    // Jobs 20 ms apart: each idle stretch is polled for half as long as the one before, so the
    // nine stretches between ten jobs cost the worker about twice the first poll, not nine times.
    SetProcessorCountForTesting(2);
    WorkerPool pool;
    // The mailbox settled whether it polls when the pool was built, so giving the count back here
    // does not change that, as the check on Polls confirms.
    SetProcessorCountForTesting(0);
    ASSERT_EQ(pool.ThreadCount(), 1);
    ASSERT_TRUE(pool.JobMailbox().Polls());
    ThreadTimeJob first, last;
    for (int pass = 0; pass < 10; ++pass) {
        // Pass 0 fills first and the later passes overwrite last, so the difference spans all nine
        // idle stretches. Reusing last is sound because its previous reply has been collected.
        ASSERT_EQ(pool.PostJob(pass == 0 ? &first : &last), 0);
        pool.WaitReplies(1);
        if (pass < 9)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double spent = last.milliseconds - first.milliseconds;
    // Without the back-off: 9 x 2 ms. With it: 2 + 1 + 0.5 + ... ms.
    EXPECT_LT(spent, 0.5 * 9 * Mailbox::kPollMicroseconds / 1000) << "ms of the worker's processor time";
}
#endif

// A job that holds its worker until the test opens the gate.
struct Gate {
    // Guards both flags. One condition variable carries both signals, worker entered and gate
    // open, so each waiter tests its own flag after waking.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
};

struct BlockingJob : PoolJob {
    Gate* gate;
    void Execute() override
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->entered = true;
        gate->changed.notify_all();
        // The wait releases the mutex, which lets the test lock it to open the gate. If the gate
        // is already open, the predicate returns at once and no wake-up is missed.
        gate->changed.wait(lock, [this] { return gate->open; });
    }
};

struct RecordJob : PoolJob {
    std::string* order;
    char name;
    void Execute() override { *order += name; }  // one worker: no two run at once
};

TEST_F(Pool, JobsPostedWhileTheWorkerIsBusyAreTakenNewestFirst)
{
    SetProcessorCountForTesting(1);
    WorkerPool pool;
    Gate gate;
    BlockingJob blocker;
    blocker.gate = &gate;
    pool.PostJob(&blocker);
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        // The worker must hold the blocker before the others are posted. Otherwise the blocker
        // could still lie in the mailbox beneath them, and the worker might take A before B and C
        // arrive.
        gate.changed.wait(lock, [&] { return gate.entered; });
    }
    std::string order;
    RecordJob a, b, c;
    a.order = b.order = c.order = &order;
    a.name = 'A', b.name = 'B', c.name = 'C';
    pool.PostJob(&a);
    pool.PostJob(&b);
    pool.PostJob(&c);
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = true;
    }
    gate.changed.notify_all();
    // Four replies: the blocker's and one for each record job. Only after them may the string be
    // read without a lock.
    pool.WaitReplies(4);
    EXPECT_EQ(order, "CBA");
}

TEST_F(Pool, NothingAndUnknownCodesRunNothingAndAreAnswered)
{
    SetProcessorCountForTesting(2);
    WorkerPool pool;
    std::atomic<int> count{0}, running{0}, peak{0};
    CountJob job;
    job.count = &count, job.running = &running, job.peak = &peak;
    // Posted straight to the mailbox because PostJob offers no choice of code. The messages carry
    // a valid job, so a worker that ran one by mistake would raise the count.
    ASSERT_EQ(pool.JobMailbox().Post(kPoolNothing, &job), 0);
    ASSERT_EQ(pool.JobMailbox().Post(7, &job), 0);
    ASSERT_EQ(pool.JobMailbox().Post(kPoolJobDone, &job), 0);
    pool.WaitReplies(3);
    EXPECT_EQ(count.load(), 0);
}

TEST_F(Pool, WaitRepliesOfZeroOrLessLeavesTheMailboxAlone)
{
    SetProcessorCountForTesting(2);
    WorkerPool pool;
    // Placed by hand, with no job behind it, so that a call that wrongly took a message would find
    // one and lower the count. The last line of the test removes it again.
    pool.ReplyMailbox().Post(kPoolJobDone, nullptr);
    EXPECT_EQ(pool.WaitReplies(0), 0);
    EXPECT_EQ(pool.WaitReplies(-3), 0);
    EXPECT_EQ(pool.ReplyMailbox().Count(), 1);
    pool.WaitReplies(1);
}

TEST_F(Pool, ThreadsThatFailToStartGetNoSlotAndTheRestStop)
{
    SetProcessorCountForTesting(5);
    // The second of the four planned starts fails. The pool carries on with three workers instead
    // of raising, and ThreadCount still reports four.
    FxThreadFailNthStart(2);
    const int live = FxThreadsLive();
    const int blocks = FxAllocLiveBlocks();
    {
        WorkerPool pool;
        EXPECT_EQ(pool.ThreadCount(), 4);
        EXPECT_EQ(pool.RunningWorkers(), 3);
        std::atomic<int> count{0}, running{0}, peak{0};
        CountJob job;
        job.count = &count, job.running = &running, job.peak = &peak;
        pool.PostJob(&job);
        pool.WaitReplies(1);
        EXPECT_EQ(count.load(), 1);
    }  // would wait forever for a fourth worker if a slot stood for the failed thread
    EXPECT_EQ(FxThreadsLive(), live);
    EXPECT_EQ(FxAllocLiveBlocks(), blocks) << "the Quit made for the failed start is freed too";
}

constexpr std::chrono::seconds kHangLimit{30};

// Without any memory left at the end, the pool still stops every worker: each Quit was made with
// its slot, and every answer travels in the node of the message it answers.
TEST_F(Pool, StopsEveryWorkerWhenNoMemoryIsLeft)
{
    // One and two processors both give a single worker, without and with polling; four give three
    // workers to stop.
    for (const int processors : {1, 2, 4}) {
        SCOPED_TRACE(processors);
        SetProcessorCountForTesting(processors);
        const int live = FxThreadsLive();
        const int blocks = FxAllocLiveBlocks();
        {
            Watchdog watchdog("destroying a pool without memory", kHangLimit);
            // Made on the heap so that its destruction alone falls between the two switches;
            // building it needs memory.
            WorkerPool* pool = new WorkerPool;
            FxAllocFailAll(true);
            delete pool;
            FxAllocFailAll(false);
        }
        EXPECT_EQ(FxThreadsLive(), live);
        EXPECT_EQ(FxAllocLiveBlocks(), blocks);
    }
}

TEST_F(Pool, AJobThatEndsWhenNoMemoryIsLeftIsStillAnswered)
{
    SetProcessorCountForTesting(2);
    WorkerPool pool;
    Gate gate;
    BlockingJob blocker;
    blocker.gate = &gate;
    ASSERT_EQ(pool.PostJob(&blocker), 0);
    {
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.changed.wait(lock, [&] { return gate.entered; });
    }
    // Memory is cut off only once the job is running, so the post has succeeded and just the end
    // of the job and its reply must do without allocation.
    FxAllocFailAll(true);
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = true;
    }
    gate.changed.notify_all();
    {
        Watchdog watchdog("the reply of a job that ended without memory", kHangLimit);
        EXPECT_EQ(pool.WaitReplies(1), 0);
    }
    FxAllocFailAll(false);
}

TEST_F(Pool, NoThreadStartsWithoutItsQuitAndTheStartedOnesStop)
{
    SetProcessorCountForTesting(4);
    const int live = FxThreadsLive();
    const int started = FxThreadsStarted();
    const int blocks = FxAllocLiveBlocks();
    FxAllocFailNth(4);  // the pool object, its slot array, the first slot's Quit, then the second's
    {
        Watchdog watchdog("a pool that ran out of memory while it started", kHangLimit);
        EXPECT_THROW(new WorkerPool, CMemoryException);
    }
    FxAllocResetFailures();
    // The failing fourth allocation is the second slot's Quit, so only the first thread had
    // started. The live count below shows that it was stopped and joined before the exception came
    // out.
    EXPECT_EQ(FxThreadsStarted(), started + 1);
    EXPECT_EQ(FxThreadsLive(), live);
    EXPECT_EQ(FxAllocLiveBlocks(), blocks);
}

TEST_F(Pool, APoolWithoutWorkersQueuesNothing)
{
    SetProcessorCountForTesting(1);
    FxThreadFailNthStart(1);
    WorkerPool pool;
    EXPECT_EQ(pool.RunningWorkers(), 0);
    std::atomic<int> count{0}, running{0}, peak{0};
    CountJob job;
    job.count = &count, job.running = &running, job.peak = &peak;
    // The same code that Mailbox::Post answers when it has no memory. The caller must not count
    // this job among the replies it waits for.
    EXPECT_EQ(pool.PostJob(&job), -108);  // no reply would ever come
    EXPECT_EQ(pool.JobMailbox().Count(), 0);
}

TEST_F(Pool, ConstructionOutOfMemoryRaisesAndLeavesNothingRunning)
{
    SetProcessorCountForTesting(4);
    const int live = FxThreadsLive();
    const int blocks = FxAllocLiveBlocks();
    // The constructor throws after the pool object's own block was obtained; the new expression
    // then frees that block, which the block count confirms.
    FxAllocFailNth(2);  // the pool object itself, then its slot array
    EXPECT_THROW(new WorkerPool, CMemoryException);
    FxAllocResetFailures();
    EXPECT_EQ(FxThreadsLive(), live);
    EXPECT_EQ(FxAllocLiveBlocks(), blocks);
}

TEST_F(Pool, RunWorkerLendsTheCallersThreadUntilQuit)
{
    SetProcessorCountForTesting(1);
    FxThreadFailNthStart(1);  // no worker threads: the caller's thread is the only reader
    WorkerPool pool;
    std::atomic<int> count{0}, running{0}, peak{0};
    CountJob job;
    job.count = &count, job.running = &running, job.peak = &peak;
    // Posted before the job because the mailbox is last in, first out: in the other order the Quit
    // would be taken first and the job left unrun. PostJob cannot be used, since it refuses work
    // while no worker runs.
    pool.JobMailbox().Post(kPoolQuit, nullptr);
    pool.JobMailbox().Post(kPoolRunJob, &job);  // newest: taken first
    EXPECT_EQ(pool.RunWorker(), 0);
    EXPECT_EQ(count.load(), 1);
    // The Quit is answered as well as the job.
    EXPECT_EQ(pool.ReplyMailbox().Count(), 2);
    pool.WaitReplies(2);
}

TEST(WorkerThreadProcedure, NullPoolEndsAtOnceWithAllBitsSet)
{
    EXPECT_EQ(WorkerThreadProc(nullptr), 0xFFFFFFFFu);
}

TEST(MailboxQueue, PostAndGetAreLastInFirstOut)
{
    Mailbox box;
    int a = 1, b = 2;
    box.Post(2, &a);
    box.Post(5, &b);
    int32_t code = 0;
    void* data = nullptr;
    box.Get(&code, &data);
    EXPECT_EQ(code, 5);
    EXPECT_EQ(data, &b);
    box.Get(&code, &data);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(data, &a);
    EXPECT_EQ(box.Count(), 0);
}

TEST(MailboxQueue, GetWithNullPointersDiscardsAMessage)
{
    Mailbox box;
    box.Post(1, nullptr);
    EXPECT_EQ(box.Get(nullptr, nullptr), 0);
    EXPECT_EQ(box.Count(), 0);
}

TEST(MailboxQueue, DestroyingFreesTheNodesButNotTheData)
{
    const int blocks = FxAllocLiveBlocks();
    int data = 77;
    {
        Mailbox box;
        box.Post(2, &data);
        box.Post(2, &data);
        // One block for each message and none for the mailbox itself. Both messages carry the
        // address of a local variable, which the mailbox must never free.
        EXPECT_EQ(FxAllocLiveBlocks(), blocks + 2);
    }
    EXPECT_EQ(FxAllocLiveBlocks(), blocks);
    EXPECT_EQ(data, 77);
}

TEST(MailboxQueue, PostWithoutMemoryAnswersMinus108AndChangesNothing)
{
    Mailbox box;
    box.Post(1, nullptr);
    // The next allocation fails, which is the node of the second message; the first must stay in
    // place and still be readable.
    FxAllocFailNth(1);
    EXPECT_EQ(box.Post(2, nullptr), -108);
    FxAllocResetFailures();
    EXPECT_EQ(box.Count(), 1);
    int32_t code = 0;
    box.Get(&code, nullptr);
    EXPECT_EQ(code, 1);
}

TEST(MailboxQueue, ANodeMadeBeforehandIsPostedAndTakenWithoutMemory)
{
    Mailbox box;
    int data = 5;
    box.Post(1, nullptr);
    // The maker owns the node until PostNode, the mailbox holds it until TakeNode, and after that
    // the taker must delete it, as the last line does.
    auto* node = new Mailbox::Node;
    node->code = kPoolQuit;
    node->data = &data;
    FxAllocFailAll(true);
    box.PostNode(node);
    Mailbox::Node* taken = box.TakeNode();
    FxAllocFailAll(false);
    EXPECT_EQ(taken, node) << "the newest";
    EXPECT_EQ(taken->code, kPoolQuit);
    EXPECT_EQ(taken->data, &data);
    EXPECT_EQ(box.Count(), 1);
    delete taken;
}

TEST(MailboxQueue, ReadersWaitPastThePollTimeAndEachTakesOneMessage)
{
    // Two readers past their poll time wait (one on the event, one for its turn); each post then
    // wakes exactly one of them, with or without polling.
    for (int processors : {1, 4}) {
        SetProcessorCountForTesting(processors);
        Mailbox box;
        SetProcessorCountForTesting(0);
        std::atomic<int> taken{0};
        std::atomic<long> codes{0};
        // The thread procedure gets a single untyped pointer, so what it shares travels in this
        // struct. It stays valid because every reader is joined before the loop body ends.
        struct Args {
            Mailbox* box;
            std::atomic<int>* taken;
            std::atomic<long>* codes;
        } args{&box, &taken, &codes};
        std::vector<std::unique_ptr<CWinThread>> readers;
        for (int i = 0; i < 2; ++i)
            readers.push_back(CWinThread::Begin(
                [](void* p) -> uint32_t {
                    auto* a = static_cast<Args*>(p);
                    int32_t code = 0;
                    a->box->Get(&code, nullptr);
                    *a->codes += code;
                    ++*a->taken;
                    return 0;
                },
                &args));
        // Twenty milliseconds beyond the poll time, so that both readers have given up polling and
        // are really waiting when the first post comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + Mailbox::kPollMicroseconds / 1000));
        EXPECT_EQ(taken.load(), 0) << processors;
        box.Post(3, nullptr);
        for (int wait = 0; wait < 2000 && taken.load() < 1; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Leaves a second reader, if the post wrongly released it too, time to show up in the
        // count.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(taken.load(), 1) << processors;
        box.Post(4, nullptr);
        for (auto& r : readers) {
            ASSERT_TRUE(r);
            r->Join();
        }
        // 3 + 4: each message was taken once, whichever reader got it.
        EXPECT_EQ(codes.load(), 7) << processors;
        EXPECT_EQ(box.Count(), 0);
    }
}

TEST(MailboxQueue, ManyPostersAndReadersLoseNothing)
{
    Mailbox box;
    std::atomic<long> sum{0};
    constexpr int kEach = 500;
    std::vector<std::unique_ptr<CWinThread>> threads;
    struct Args {
        Mailbox* box;
        std::atomic<long>* sum;
    } args{&box, &sum};
    for (int i = 0; i < 2; ++i) {
        threads.push_back(CWinThread::Begin(
            [](void* p) -> uint32_t {
                auto* a = static_cast<Args*>(p);
                for (int k = 1; k <= kEach; ++k)
                    a->box->Post(k, nullptr);
                return 0;
            },
            &args));
        threads.push_back(CWinThread::Begin(
            [](void* p) -> uint32_t {
                auto* a = static_cast<Args*>(p);
                // Two posters and two readers handle 500 messages each, so gets match posts and no
                // reader is left waiting for a message that never comes.
                for (int k = 0; k < kEach; ++k) {
                    int32_t code = 0;
                    a->box->Get(&code, nullptr);
                    *a->sum += code;
                }
                return 0;
            },
            &args));
    }
    for (auto& t : threads) {
        ASSERT_TRUE(t);
        t->Join();
    }
    // Each poster adds 1 + 2 + ... + 500 = 125250, so the two make 250500; a lost or doubled
    // message would change the sum.
    EXPECT_EQ(sum.load(), 2L * kEach * (kEach + 1) / 2);
    EXPECT_EQ(box.Count(), 0);
}

}  // namespace
