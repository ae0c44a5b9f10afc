#pragma once
// Threads, mutexes and events for the worker pool, after the class library's CWinThread, CMutex
// and CEvent, and the processor count the system reports.
#include <cstdint>
#include <memory>

// The processor count the system reports (at least 1). Tests may override it.
int GetProcessorCount();
// n > 0 makes GetProcessorCount answer n; 0 returns to the system's count.
void SetProcessorCountForTesting(int n);

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// A mutex that its owner may lock again (each Lock needs its Unlock), like a system mutex.
class CMutex {
public:
    explicit CMutex(bool initiallyOwn = false, const char* name = nullptr);
    ~CMutex();
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    // Waits at most timeoutMs (kInfinite: as long as needed); true when the mutex was taken.
    bool Lock(uint32_t timeoutMs = kInfinite);
    bool Unlock();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// An event: set wakes waiters; an automatic-reset event lets exactly one waiter through per set
// and is then clear again.
class CEvent {
public:
    explicit CEvent(bool initiallySet = false, bool manualReset = false, const char* name = nullptr);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    bool SetEvent();
    bool ResetEvent();
    // Waits until the event is set (at most timeoutMs); true when it was. An automatic-reset event
    // is cleared by the wait that it ends.
    bool Lock(uint32_t timeoutMs = kInfinite);
    bool Unlock() { return true; }

private:
    struct State;
    std::unique_ptr<State> state_;
};

using ThreadProc = uint32_t (*)(void* parameter);

// A worker thread running proc(parameter). Unlike the class library's, the object is kept by its
// starter, and the thread is joined before the object goes: no thread outlives its owner.
class CWinThread {
public:
    // Starts the thread at once; null when it cannot be started (or a test made it fail).
    static std::unique_ptr<CWinThread> Begin(ThreadProc proc, void* parameter);
    // Joins the thread when it has not been joined yet.
    ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // Waits for the thread to end and gives its exit code (proc's result); later calls give it again.
    uint32_t Join();

private:
    CWinThread();
    struct State;
    std::unique_ptr<State> state_;
};

// Test hooks. Fail the nth thread start from now (1 = the next one; 0 off).
void FxThreadFailNthStart(int n);
// Threads started through CWinThread::Begin since the program began, and those not yet joined.
int FxThreadsStarted();
int FxThreadsLive();
