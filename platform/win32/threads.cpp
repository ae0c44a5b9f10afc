// Threads, mutexes and events over the system's objects, and the processor count it reports.
#include "threads.h"

#include <process.h>

#include <cstdio>

#include "memory_exception.h"
#include "shared/thread_counts.h"
#include "win32/win32_system.h"

namespace {

DWORD Timeout(uint32_t timeoutMs) { return timeoutMs == kInfinite ? INFINITE : timeoutMs; }

// One line for a debugger (and Wine's debug channel): worker threads coming and going.
void TraceThread(const char* what, DWORD id)
{
    char line[96];
    std::snprintf(line, sizeof(line), "TalmoShimmerbar: worker thread %lu %s\n", static_cast<unsigned long>(id), what);
    OutputDebugStringA(line);
}

}  // namespace

uint32_t threads::SystemProcessorCount()
{
    // The processors of the process's affinity mask; all the system's when it does not say.
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        uint32_t n = 0;
        for (; process != 0; process &= process - 1)
            ++n;
        return n;
    }
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

// The system's mutex may be taken again by its owner, as the interface asks.
struct CMutex::State {
    HANDLE mutex = nullptr;
};

CMutex::CMutex(bool initiallyOwn, const char* name) : state_(new State)
{
    (void)name;  // unnamed: one module's mutexes are its own
    state_->mutex = CreateMutexA(nullptr, initiallyOwn ? TRUE : FALSE, nullptr);
    if (state_->mutex == nullptr)
        throw CResourceException();
}

CMutex::~CMutex()
{
    CloseHandle(state_->mutex);
}

bool CMutex::Lock(uint32_t timeoutMs)
{
    const DWORD result = WaitForSingleObject(state_->mutex, Timeout(timeoutMs));
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

bool CMutex::Unlock()
{
    return ReleaseMutex(state_->mutex) != 0;
}

struct CEvent::State {
    HANDLE event = nullptr;
};

CEvent::CEvent(bool initiallySet, bool manualReset, const char* name) : state_(new State)
{
    (void)name;
    state_->event = CreateEventA(nullptr, manualReset ? TRUE : FALSE, initiallySet ? TRUE : FALSE, nullptr);
    if (state_->event == nullptr)
        throw CResourceException();
}

CEvent::~CEvent()
{
    CloseHandle(state_->event);
}

bool CEvent::SetEvent()
{
    return ::SetEvent(state_->event) != 0;
}

bool CEvent::ResetEvent()
{
    return ::ResetEvent(state_->event) != 0;
}

bool CEvent::Lock(uint32_t timeoutMs)
{
    return WaitForSingleObject(state_->event, Timeout(timeoutMs)) == WAIT_OBJECT_0;
}

namespace {

// What the new thread runs, and where it leaves its result.
struct ThreadStart {
    ThreadProc proc = nullptr;
    void* parameter = nullptr;
    uint32_t exitCode = 0;
};

unsigned __stdcall RunThread(void* argument)
{
    auto* start = static_cast<ThreadStart*>(argument);
    start->exitCode = start->proc(start->parameter);
    return start->exitCode;
}

}  // namespace

struct CWinThread::State {
    HANDLE thread = nullptr;
    unsigned id = 0;
    ThreadStart start;
    bool joined = false;
};

CWinThread::CWinThread() : state_(new State) {}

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
    State* state = thread->state_.get();
    state->start.proc = proc;
    state->start.parameter = parameter;
    // Through the C runtime's thread start, so the runtime's per-thread data is set up.
    const uintptr_t handle = _beginthreadex(nullptr, 0, RunThread, &state->start, 0, &state->id);
    if (handle == 0) {
        state->joined = true;  // nothing to join
        return nullptr;
    }
    state->thread = reinterpret_cast<HANDLE>(handle);
    threads::CountStarted();
    TraceThread("started", state->id);
    return thread;
}

uint32_t CWinThread::Join()
{
    if (!state_->joined) {
        WaitForSingleObject(state_->thread, INFINITE);
        CloseHandle(state_->thread);
        state_->thread = nullptr;
        state_->joined = true;
        threads::CountJoined();
        TraceThread("ended", state_->id);
    }
    return state_->start.exitCode;
}
