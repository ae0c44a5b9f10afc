// Threads, mutexes and events over the standard library.
#include "threads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "memory_exception.h"
#include "shared/thread_counts.h"

// Can be 0, which the standard library answers when the count is not known.
uint32_t threads::SystemProcessorCount()
{
    return std::thread::hardware_concurrency();
}

// Owner and depth under a plain mutex, so a thread may lock again and timed waits need no
// timed mutex.
struct CMutex::State {
    // Guards owner and depth and is held only inside a call; the CMutex itself counts as taken
    // while depth is above 0.
    std::mutex mutex;
    std::condition_variable released;
    std::thread::id owner;
    int depth = 0;
};

CMutex::CMutex(bool initiallyOwn, const char* name) : state_(new State)
{
    (void)name;
    if (initiallyOwn)
        Lock();
}

CMutex::~CMutex() = default;

// Answers false only on a timeout; a timeout of 0 tests without waiting. A thread that already
// owns the mutex gets it at once and owes one Unlock for each Lock.
bool CMutex::Lock(uint32_t timeoutMs)
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(state_->mutex);
    if (state_->depth > 0 && state_->owner == self) {
        ++state_->depth;
        return true;
    }
    const auto isFree = [this] { return state_->depth == 0; };
    if (timeoutMs == kInfinite)
        state_->released.wait(lock, isFree);
    else if (!state_->released.wait_for(lock, std::chrono::milliseconds(timeoutMs), isFree))
        return false;
    state_->owner = self;
    state_->depth = 1;
    return true;
}

bool CMutex::Unlock()
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    if (state_->depth == 0 || state_->owner != std::this_thread::get_id())
        return false;  // not held by this thread
    // After two Locks the first Unlock leaves depth 1 and wakes no thread; the second frees the
    // mutex. One waiter is woken, as only one could take it.
    if (--state_->depth == 0) {
        state_->owner = std::thread::id();
        state_->released.notify_one();
    }
    return true;
}

struct CEvent::State {
    std::mutex mutex;
    std::condition_variable changed;
    // A flag, not a count: two SetEvent calls before a wait let one waiter through an auto-reset
    // event.
    bool set = false;
    bool manualReset = false;
};

CEvent::CEvent(bool initiallySet, bool manualReset, const char* name) : state_(new State)
{
    (void)name;
    state_->set = initiallySet;
    state_->manualReset = manualReset;
}

CEvent::~CEvent() = default;

bool CEvent::SetEvent()
{
    // Notified under the lock: a woken waiter may destroy the event as soon as it returns.
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->set = true;
    // A manual-reset event stays set for all waiters; otherwise the first to wake clears the flag,
    // so waking more would gain nothing.
    if (state_->manualReset)
        state_->changed.notify_all();
    else
        state_->changed.notify_one();
    return true;
}

bool CEvent::ResetEvent()
{
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->set = false;
    return true;
}

bool CEvent::Lock(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    const auto isSet = [this] { return state_->set; };
    if (timeoutMs == kInfinite)
        state_->changed.wait(lock, isSet);
    else if (!state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), isSet))
        return false;
    if (!state_->manualReset)
        state_->set = false;
    return true;
}

struct CWinThread::State {
    std::thread thread;
    uint32_t exitCode = 0;
    bool joined = false;
};

CWinThread::CWinThread() : state_(new State) {}

// Waits for the thread procedure to return, since destroying a std::thread that is still joinable
// ends the program.
CWinThread::~CWinThread()
{
    Join();
}

std::unique_ptr<CWinThread> CWinThread::Begin(ThreadProc proc, void* parameter)
{
    if (!proc)
        return nullptr;
    if (threads::StartFailsForTesting())
        return nullptr;
    std::unique_ptr<CWinThread> thread(new CWinThread());
    // The thread works on State, not on the CWinThread, and State outlives it because the
    // destructor joins first.
    State* state = thread->state_.get();
    try {
        state->thread = std::thread([state, proc, parameter] { state->exitCode = proc(parameter); });
    } catch (const std::system_error&) {
        state->joined = true;  // nothing to join
        return nullptr;
    }
    threads::CountStarted();
    return thread;
}

// The exit code is read after the join, which makes the thread's write visible here. The joined
// flag lets later calls answer the same code without a second join, which would throw.
uint32_t CWinThread::Join()
{
    if (!state_->joined) {
        state_->thread.join();
        state_->joined = true;
        threads::CountJoined();
    }
    return state_->exitCode;
}
