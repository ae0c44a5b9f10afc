// The worker pool and its mailboxes.
#include "workers/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// A pause between two looks at the list, kind to the other thread of the core.
inline void CpuRelax()
{
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

void Mailbox::ListLock::Lock()
{
    for (uint32_t i = 1; held_.exchange(true, std::memory_order_acquire); ++i) {
        while (held_.load(std::memory_order_relaxed)) {
            CpuRelax();
            if (++i % 64 == 0)
                std::this_thread::yield();  // the holder may have been preempted
        }
    }
}

bool Mailbox::ListLock::TryLock()
{
    return !held_.load(std::memory_order_relaxed) && !held_.exchange(true, std::memory_order_acquire);
}

Mailbox::Mailbox() : Mailbox(GetProcessorCount() > 1) {}

Mailbox::Mailbox(bool polls) : wakeUp_(false, false), readerMutex_(false), polls_(polls) {}

Mailbox::~Mailbox()
{
    listLock_.Lock();
    while (head_) {
        Node* next = head_->next;
        delete head_;
        head_ = next;
    }
    listLock_.Unlock();
}

int16_t Mailbox::Post(int32_t code, void* data)
{
    Node* node = nullptr;
    try {
        node = new Node;
    } catch (const CMemoryException&) {
        return -108;
    }
    node->code = code;
    node->data = data;
    node->floats = GetFloatState();
    PostNode(node);
    return 0;
}

void Mailbox::PostNode(Node* node)
{
    listLock_.Lock();
    node->next = head_;
    head_ = node;
    held_.fetch_add(1, std::memory_order_relaxed);
    const bool wake = waiting_ > 0;  // pollers need no signal
    listLock_.Unlock();
    // Set outside the spin lock, which others would spin on meanwhile. The reader counted in
    // waiting_ waits for this set; when a poller took the node first, it finds the list empty
    // and waits again.
    if (wake)
        wakeUp_.SetEvent();
}

Mailbox::Node* Mailbox::PopLocked()
{
    Node* node = head_;
    if (node) {
        head_ = node->next;
        node->next = nullptr;
        held_.fetch_sub(1, std::memory_order_relaxed);
    }
    return node;
}

namespace {

// The calling thread's poll time, in microseconds: a reader's own gaps say whether polling pays.
thread_local int32_t tPollBudget = Mailbox::kPollMicroseconds;

// A message came `gap` microseconds after this thread began to look for it.
void MessageCameAfter(int64_t gap)
{
    if (gap < Mailbox::kPollMicroseconds)
        tPollBudget = std::max(tPollBudget, static_cast<int32_t>(std::max<int64_t>(2 * gap, Mailbox::kShortestPoll)));
}

}  // namespace

Mailbox::Node* Mailbox::PollNode()
{
    const int32_t budget = tPollBudget;
    if (budget <= 0)
        return nullptr;
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(budget);
    for (int32_t i = 1;; ++i) {
        if (held_.load(std::memory_order_relaxed) > 0 && listLock_.TryLock()) {
            Node* node = PopLocked();
            listLock_.Unlock();
            if (node)
                return node;
        }
        CpuRelax();
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) {
            // Nothing came: look for a shorter while next time, and not at all once it is short.
            tPollBudget = budget / 2 < kShortestPoll ? 0 : budget / 2;
            return nullptr;
        }
    }
}

int16_t Mailbox::Get(int32_t* code, void** data)
{
    Node* node = TakeNode();
    if (code)
        *code = node->code;
    if (data)
        *data = node->data;
    delete node;
    return 0;
}

Mailbox::Node* Mailbox::TakeNode()
{
    if (!polls_)
        return WaitNode();
    const auto start = std::chrono::steady_clock::now();
    Node* node = PollNode();
    if (!node)
        node = WaitNode();
    const auto gap = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    MessageCameAfter(gap.count());
    return node;
}

Mailbox::Node* Mailbox::WaitNode()
{
    readerMutex_.Lock();
    listLock_.Lock();
    Node* node = PopLocked();
    while (!node) {
        // Said under the list lock, so a post from now on sets the event for this reader.
        ++waiting_;
        listLock_.Unlock();
        wakeUp_.Lock();  // the automatic reset consumes the signal
        listLock_.Lock();
        --waiting_;
        node = PopLocked();  // null when a polling reader took the node first: wait again
    }
    listLock_.Unlock();
    readerMutex_.Unlock();
    return node;
}

int Mailbox::Count()
{
    listLock_.Lock();
    int n = 0;
    for (Node* node = head_; node; node = node->next)
        ++n;
    listLock_.Unlock();
    return n;
}

namespace {

// The worker loop: take a message, run a job, answer JobDone whatever the code; leave after Quit.
// The message's own node carries the answer, so every message taken is answered without memory.
void WorkerLoop(WorkerPool& pool)
{
    for (;;) {
        Mailbox::Node* message = pool.JobMailbox().TakeNode();
        const int32_t code = message->code;
        if (code == kPoolRunJob && message->data) {
            const ScopedFloatState poster(message->floats);
            static_cast<PoolJob*>(message->data)->Execute();
        }
        message->code = kPoolJobDone;
        message->data = nullptr;
        pool.ReplyMailbox().PostNode(message);
        if (code == kPoolQuit)
            return;
    }
}

}  // namespace

uint32_t WorkerThreadProc(void* pool)
{
    if (!pool)
        return 0xFFFFFFFFu;
    WorkerLoop(*static_cast<WorkerPool*>(pool));
    return 0;
}

bool HasSeveralProcessors()
{
    return GetProcessorCount() > 1;
}

WorkerSlot::~WorkerSlot()
{
    Release();
    thread.reset();  // joins
    delete quit;     // a slot whose thread never started kept its Quit
}

int16_t WorkerSlot::Release()
{
    if (!pool)
        return 0;
    // Any worker may take this Quit, not necessarily this slot's thread, so the thread is joined
    // only once every slot is released (the pool's destructor): by then every worker has left.
    // The Quit was made with the slot, so it is always queued, and its worker always answers.
    quit->code = kPoolQuit;
    quit->data = nullptr;
    pool->JobMailbox().PostNode(quit);
    quit = nullptr;
    pool->ReplyMailbox().Get(nullptr, nullptr);
    pool = nullptr;
    return 0;
}

namespace {

// One worker per usable processor beside the owner's, which takes part in the passes of the band
// runner: more threads than processors only take turns. At least one, at most four.
int32_t PoolThreads()
{
    return std::clamp(GetProcessorCount() - 1, 1, 4);
}

}  // namespace

// Polling pays only while every participant has a processor: the workers, and the owner posting
// and waiting (or taking part in a pass); past that, a poller spins on a processor that a
// participant with work needs.
WorkerPool::WorkerPool()
    : threadCount_(PoolThreads()),
      jobs_(threadCount_ + 1 <= GetProcessorCount()),
      replies_(threadCount_ + 1 <= GetProcessorCount())
{
    slots_ = new WorkerSlot[threadCount_];  // may raise CMemoryException; the mailboxes go with it
    // A slot is kept only for a thread that started, so every Release finds a worker to answer it.
    // Its Quit is made before the thread starts: a thread is never started that could not be
    // stopped.
    try {
        for (int32_t i = 0; i < threadCount_; ++i) {
            WorkerSlot& slot = slots_[slotCount_];
            if (!slot.quit)
                slot.quit = new Mailbox::Node;  // kept for the next start when this one fails
            slot.thread = CWinThread::Begin(&WorkerThreadProc, this);
            if (!slot.thread)
                continue;
            slot.pool = this;
            ++slotCount_;
        }
    } catch (...) {
        for (int32_t i = slotCount_ - 1; i >= 0; --i)
            slots_[i].Release();
        delete[] slots_;  // the workers already started are stopped and joined
        throw;
    }
}

WorkerPool::~WorkerPool()
{
    if (slots_) {
        for (int32_t i = slotCount_ - 1; i >= 0; --i)
            slots_[i].Release();
        delete[] slots_;  // joins every thread; each has answered a Quit and left its loop
        slots_ = nullptr;
    }
}

int16_t WorkerPool::PostJob(PoolJob* job)
{
    if (slotCount_ == 0)
        return -108;  // no worker started: nothing would ever answer, so nothing is queued
    return jobs_.Post(kPoolRunJob, job);
}

int16_t WorkerPool::WaitReplies(int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        replies_.Get(nullptr, nullptr);
    return 0;
}

int32_t WorkerPool::RunWorker()
{
    WorkerLoop(*this);
    return 0;
}

int32_t WorkerPool::RunningWorkers() const
{
    int32_t n = 0;
    for (int32_t i = 0; i < slotCount_; ++i)
        n += slots_[i].pool != nullptr ? 1 : 0;
    return n;
}
