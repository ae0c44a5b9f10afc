/*
 * Checks the processor count, events, mutexes and worker threads. A zero timeout asks for the
 * state at once, so most event and mutex checks need no second thread. Where one is needed, the
 * test passes it a struct on its own stack and joins it before that struct goes away. Thread
 * counts are compared with a value taken at the start of the test.
 */
#include "threads.h"

#include <atomic>

#include <gtest/gtest.h>

namespace {

TEST(ProcessorCount, OverrideAndReturnToTheSystem)
{
    const int system = GetProcessorCount();
    EXPECT_GE(system, 1);
    SetProcessorCountForTesting(8);
    EXPECT_EQ(GetProcessorCount(), 8);
    // Zero removes the override; it is not itself a count.
    SetProcessorCountForTesting(0);
    EXPECT_EQ(GetProcessorCount(), system);
}

TEST(CEvent, AutomaticResetLetsOneWaitThroughPerSet)
{
    CEvent event(false, false);
    EXPECT_FALSE(event.Lock(0));
    event.SetEvent();
    event.SetEvent();  // sets do not count up
    EXPECT_TRUE(event.Lock(0));
    // The first Lock used up the event, although it had been set twice.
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

// Lets a test hold a worker at a known point: the worker sets started, waits for release, then
// counts its run.
struct Handshake {
    CEvent started{false, false};
    CEvent release{false, false};
    std::atomic<int> ran{0};
};

uint32_t WaitForRelease(void* p)
{
    auto* h = static_cast<Handshake*>(p);
    h->started.SetEvent();
    // Waits without a time limit, so a test that starts this procedure must set release or its
    // join never returns.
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
    EXPECT_TRUE(h.started.Lock(5000));
    // This count is steady because the worker is still held at release.
    EXPECT_EQ(FxThreadsLive(), live + 1);
    h.release.SetEvent();
    EXPECT_EQ(thread->Join(), 42u);
    // A second Join must give the kept exit code and not wait for the thread again.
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
        // Set before the scope ends, because the destructor waits for the worker to finish.
        h.release.SetEvent();
    }
    EXPECT_EQ(h.ran.load(), 1);
    EXPECT_EQ(FxThreadsLive(), live);
}

TEST(CWinThread, InjectedStartFailureGivesNoThread)
{
    Handshake h;
    const int started = FxThreadsStarted();
    FxThreadFailNthStart(1);
    EXPECT_FALSE(CWinThread::Begin(&WaitForRelease, &h));
    EXPECT_EQ(FxThreadsStarted(), started);
    // Set in advance, so the next worker runs straight through and the join in its destructor does
    // not hang.
    h.release.SetEvent();
    std::unique_ptr<CWinThread> next = CWinThread::Begin(&WaitForRelease, &h);
    EXPECT_TRUE(next);
}

}  // namespace

namespace {

struct MutexAndFlag {
    CMutex* mutex;
    // -1 means not tried yet, which tells a worker that never ran from one that was refused.
    std::atomic<int> tookIt{-1};
};

uint32_t TryTheMutex(void* p)
{
    auto* m = static_cast<MutexAndFlag*>(p);
    // The limited wait lets the worker give up while the test still holds the mutex; without it
    // the Join below would never return.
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
    // Join comes before tookIt is read, so the result is final. It is 0 because two locks and one
    // unlock leave the mutex held.
    CWinThread::Begin(&TryTheMutex, &m)->Join();
    EXPECT_EQ(m.tookIt.load(), 0);
    EXPECT_TRUE(mutex.Unlock());
    CWinThread::Begin(&TryTheMutex, &m)->Join();
    EXPECT_EQ(m.tookIt.load(), 1);
    EXPECT_FALSE(mutex.Unlock());  // not held
}

}  // namespace
