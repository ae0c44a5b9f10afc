/*
 * Exercises the processor count and the thread primitives against real threads, with folders on
 * disk standing in for the cgroup tree. The count is checked through an override, an affinity mask
 * and CPU quotas read from text. The thread tests steer a worker through two events, so what they
 * check does not depend on timing. Live and started threads are counted program-wide, so tests
 * compare with a value read beforehand.
 */
#include "threads.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "shared/thread_counts.h"

namespace {

TEST(ProcessorCount, OverrideAndReturnToTheSystem)
{
    const int system = GetProcessorCount();
    EXPECT_GE(system, 1);
    SetProcessorCountForTesting(8);
    EXPECT_EQ(GetProcessorCount(), 8);
    // Zero drops the override, it is not a count.
    SetProcessorCountForTesting(0);
    EXPECT_EQ(GetProcessorCount(), system);
}

#if defined(__linux__)
TEST(ProcessorCount, CountsOnlyTheProcessorsOfTheAffinityMask)
{
    // On a thread of its own, so the test program keeps its processors.
    int counted = 0;
    // Checked after the join: if the mask could not be set, the count would prove nothing.
    bool restricted = false;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        // The processor this thread is running on is one it may use, which a fixed number such as
        // 0 might not be.
        CPU_SET(static_cast<int>(sched_getcpu()), &one);
        restricted = sched_setaffinity(0, sizeof(one), &one) == 0;
        counted = GetProcessorCount();
    }).join();
    ASSERT_TRUE(restricted);
    EXPECT_EQ(counted, 1);
}
#endif

struct QuotaCase {
    const char* cpuMax;
    uint32_t processors;
};

TEST(ProcessorCount, CpuQuotasAsWholeProcessorsRoundedUp)
{
    // Quota over period, rounded up: 150000 / 100000 = 1.5 gives 2, and 0.5 gives 1. The result 0
    // means no limit, and covers "max", a quota of zero or less, a zero period and text that does
    // not parse.
    const QuotaCase cases[] = {{"max 100000\n", 0},  {"100000 100000\n", 1}, {"150000 100000", 2},
                               {"50000 100000", 1},   {"400000 100000\n", 4}, {"0 100000", 0},
                               {"-1 100000", 0},      {"", 0},                 {"max", 0},
                               {"200000 0", 0},       {"junk 100000", 0}};
    for (const QuotaCase& c : cases) {
        SCOPED_TRACE(c.cpuMax);
        EXPECT_EQ(threads::CpuMaxProcessors(c.cpuMax), c.processors);
    }
    EXPECT_EQ(threads::QuotaProcessors(-1, 100000), 0u);  // cgroup v1: no quota
    EXPECT_EQ(threads::QuotaProcessors(250000, 100000), 3u);
}

#if !defined(_WIN32)
class CgroupFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's folders.
        root_ = std::filesystem::path(testing::TempDir()) / ("cgroups-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    void Write(const std::string& file, const std::string& text)
    {
        const std::filesystem::path path = root_ / file;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before anything reads it. An existing file is replaced.
        std::ofstream(path) << text;
    }
    std::string Root() const { return root_.string(); }

    std::filesystem::path root_;
};

TEST_F(CgroupFolders, TheTightestQuotaOfTheGroupAndTheGroupsAboveIt)
{
    // v2: the group allows 6 processors, its parent 3, the root none.
    Write("cpu.max", "max 100000\n");
    Write("farm/cpu.max", "300000 100000\n");
    Write("farm/job/cpu.max", "600000 100000\n");
    // The smaller of 6 and 3 wins; reading only the group's own file would give 6.
    EXPECT_EQ(threads::CgroupQuotaProcessors("0::/farm/job\n", Root()), 3u);
    EXPECT_EQ(threads::CgroupQuotaProcessors("0::/\n", Root()), 0u);
    // A path outside the container's view: the visible root's own quota holds.
    Write("cpu.max", "200000 100000\n");
    EXPECT_EQ(threads::CgroupQuotaProcessors("0::/elsewhere/job\n", Root()), 2u);
}

TEST_F(CgroupFolders, AVersion1CpuGroupAndItsPeriod)
{
    Write("cpu,cpuacct/render/cpu.cfs_quota_us", "150000\n");
    Write("cpu,cpuacct/render/cpu.cfs_period_us", "100000\n");
    Write("cpu,cpuacct/cpu.cfs_quota_us", "-1\n");
    Write("cpu,cpuacct/cpu.cfs_period_us", "100000\n");
    // The controller field, "cpu,cpuacct", is also the folder name under the root. 1.5 processors
    // round up to 2, and the -1 above the group sets no limit.
    const std::string list = "4:memory:/render\n3:cpu,cpuacct:/render\n2:cpuset:/\n";
    EXPECT_EQ(threads::CgroupQuotaProcessors(list, Root()), 2u);
    // The group's quota only counts under the cpu controller.
    EXPECT_EQ(threads::CgroupQuotaProcessors("4:memory:/render\n", Root()), 0u);
}
#endif

TEST(CEvent, AutomaticResetLetsOneWaitThroughPerSet)
{
    CEvent event(false, false);
    EXPECT_FALSE(event.Lock(0));
    event.SetEvent();
    event.SetEvent();  // sets do not count up
    EXPECT_TRUE(event.Lock(0));
    EXPECT_FALSE(event.Lock(10));
}

TEST(CEvent, ManualResetStaysSetUntilReset)
{
    CEvent event(true, true);
    EXPECT_TRUE(event.Lock(0));
    EXPECT_TRUE(event.Lock(0));
    event.ResetEvent();
    EXPECT_FALSE(event.Lock(0));
}

TEST(CMutex, ItsOwnerMayLockAgain)
{
    CMutex mutex;
    EXPECT_TRUE(mutex.Lock());
    EXPECT_TRUE(mutex.Lock(0));
    mutex.Unlock();
    mutex.Unlock();
}

// The worker uses this through a plain pointer, so it must outlive the thread: tests declare it
// before the thread object, which is then destroyed, and joined, first.
struct Handshake {
    CEvent started{false, false};
    CEvent release{false, false};
    std::atomic<int> ran{0};
};

uint32_t WaitForRelease(void* p)
{
    auto* h = static_cast<Handshake*>(p);
    h->started.SetEvent();
    // Waits without a limit, so a test must set this event before it joins or destroys the thread.
    h->release.Lock();
    ++h->ran;
    return 42;
}

TEST(CWinThread, RunsTheProcedureAndGivesItsExitCode)
{
    Handshake h;
    const int live = FxThreadsLive();
    std::unique_ptr<CWinThread> thread = CWinThread::Begin(&WaitForRelease, &h);
    ASSERT_TRUE(thread);
    // From here the worker is held at its second event, so it still counts as live in the next
    // check.
    EXPECT_TRUE(h.started.Lock(5000));
    EXPECT_EQ(FxThreadsLive(), live + 1);
    h.release.SetEvent();
    EXPECT_EQ(thread->Join(), 42u);
    // A second join returns the kept exit code.
    EXPECT_EQ(thread->Join(), 42u);
    EXPECT_EQ(h.ran.load(), 1);
    EXPECT_EQ(FxThreadsLive(), live);
}

TEST(CWinThread, DestroyingTheObjectJoinsTheThread)
{
    Handshake h;
    const int live = FxThreadsLive();
    {
        std::unique_ptr<CWinThread> thread = CWinThread::Begin(&WaitForRelease, &h);
        ASSERT_TRUE(thread);
        // Set before the scope ends, or the destructor would wait forever.
        h.release.SetEvent();
    }
    EXPECT_EQ(h.ran.load(), 1);
    EXPECT_EQ(FxThreadsLive(), live);
}

TEST(CWinThread, InjectedStartFailureGivesNoThread)
{
    Handshake h;
    const int started = FxThreadsStarted();
    // Only the next start fails; the one after it succeeds.
    FxThreadFailNthStart(1);
    EXPECT_FALSE(CWinThread::Begin(&WaitForRelease, &h));
    EXPECT_EQ(FxThreadsStarted(), started);
    // Set before the thread exists: the event stays set until the worker's wait consumes it.
    h.release.SetEvent();
    std::unique_ptr<CWinThread> next = CWinThread::Begin(&WaitForRelease, &h);
    EXPECT_TRUE(next);
}

}  // namespace

namespace {

struct MutexAndFlag {
    CMutex* mutex;
    // -1 means the worker never got as far as trying, apart from 0 for refused.
    std::atomic<int> tookIt{-1};
};

uint32_t TryTheMutex(void* p)
{
    auto* m = static_cast<MutexAndFlag*>(p);
    // The wait is limited because the main thread holds the mutex while it joins; an unlimited one
    // would deadlock.
    const bool took = m->mutex->Lock(20);
    m->tookIt = took ? 1 : 0;
    if (took)
        m->mutex->Unlock();
    return 0;
}

TEST(CMutex, AnotherThreadWaitsUntilEveryLockIsUndone)
{
    CMutex mutex;
    mutex.Lock();
    mutex.Lock();
    mutex.Unlock();  // still held once
    MutexAndFlag m{&mutex};
    // The attempt needs a second thread, since the owner's own Lock would succeed. Joining first
    // makes the result final before it is read.
    CWinThread::Begin(&TryTheMutex, &m)->Join();
    EXPECT_EQ(m.tookIt.load(), 0);
    EXPECT_TRUE(mutex.Unlock());
    CWinThread::Begin(&TryTheMutex, &m)->Join();
    EXPECT_EQ(m.tookIt.load(), 1);
    EXPECT_FALSE(mutex.Unlock());  // not held
}

}  // namespace
