// Threads, mutexes and events over the standard library.
#include "threads.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>

#include <cerrno>
#endif

#include "memory_exception.h"
#include "shared/thread_counts.h"

namespace {

std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The quota of one group folder, as processors; 0 without one or without the files.
uint32_t GroupQuota(const std::string& folder, bool v2)
{
    if (v2)
        return threads::CpuMaxProcessors(FileText(folder + "/cpu.max"));
    std::istringstream quota(FileText(folder + "/cpu.cfs_quota_us"));
    std::istringstream period(FileText(folder + "/cpu.cfs_period_us"));
    int64_t q = 0, p = 0;
    return quota >> q && period >> p ? threads::QuotaProcessors(q, p) : 0;
}

#if defined(__linux__)
// The processors of the affinity mask; 0 when the system does not say.
uint32_t AffinityProcessors()
{
    for (int count = 1024; count <= (1 << 16); count *= 2) {
        cpu_set_t* set = CPU_ALLOC(count);
        if (!set)
            return 0;
        const std::size_t size = CPU_ALLOC_SIZE(count);
        const int result = sched_getaffinity(0, size, set);
        const int n = result == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (result == 0)
            return static_cast<uint32_t>(n);
        if (errno != EINVAL)  // EINVAL: the system's mask is wider than this one
            return 0;
    }
    return 0;
}
#endif

}  // namespace

uint32_t threads::CgroupQuotaProcessors(const std::string& cgroupList, const std::string& mounts)
{
    uint32_t tightest = 0;
    std::istringstream lines(cgroupList);
    for (std::string line; std::getline(lines, line);) {
        // "id:controllers:path"; v2 has no controllers, v1's cpu group names "cpu" among them.
        const std::size_t a = line.find(':');
        const std::size_t b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos)
            continue;
        const std::string controllers = "," + line.substr(a + 1, b - a - 1) + ",";
        const bool v2 = controllers == ",,";
        if (!v2 && controllers.find(",cpu,") == std::string::npos)
            continue;
        const std::vector<std::string> roots =
            v2 ? std::vector<std::string>{"", "/unified"} : std::vector<std::string>{"/cpu", "/cpu,cpuacct", "/cpuacct,cpu"};
        for (const std::string& root : roots) {
            // The group and every group above it: a parent's quota holds its children too. In a
            // container the path may name a group outside its view; the root then is its own.
            std::string path = line.substr(b + 1);
            for (;;) {
                while (!path.empty() && path.back() == '/')
                    path.pop_back();
                const uint32_t n = GroupQuota(mounts + root + path, v2);
                if (n > 0 && (tightest == 0 || n < tightest))
                    tightest = n;
                if (path.empty())
                    break;
                path.erase(path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
            }
        }
    }
    return tightest;
}

uint32_t threads::SystemProcessorCount()
{
    uint32_t n = std::thread::hardware_concurrency();
#if defined(__linux__)
    if (const uint32_t mask = AffinityProcessors(); mask > 0)
        n = mask;
    const uint32_t quota = CgroupQuotaProcessors(FileText("/proc/self/cgroup"), "/sys/fs/cgroup");
    if (quota > 0 && (n == 0 || quota < n))
        n = quota;
#endif
    return n;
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
