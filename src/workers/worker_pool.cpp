// The worker pool and its mailboxes.
#include "workers/worker_pool.h"

#include <algorithm>

Mailbox::Mailbox() : wakeUp_(false, false), listMutex_(false), readerMutex_(false) {}

Mailbox::~Mailbox()
{
    listMutex_.Lock();
    while (head_) {
        Node* next = head_->next;
        delete head_;
        head_ = next;
    }
    listMutex_.Unlock();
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
    PostNode(node);
    return 0;
}

void Mailbox::PostNode(Node* node)
{
    listMutex_.Lock();
    node->next = head_;
    head_ = node;
    wakeUp_.SetEvent();  // still under the list mutex
    listMutex_.Unlock();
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
    readerMutex_.Lock();
    wakeUp_.Lock();  // the automatic reset consumes the signal
    listMutex_.Lock();
    Node* node = head_;
    head_ = node->next;
    node->next = nullptr;
    if (head_)
        wakeUp_.SetEvent();  // renewed while nodes remain, so the next reader finds one
    listMutex_.Unlock();
    readerMutex_.Unlock();
    return node;
}

int Mailbox::Count()
{
    listMutex_.Lock();
    int n = 0;
    for (Node* node = head_; node; node = node->next)
        ++n;
    listMutex_.Unlock();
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
        if (code == kPoolRunJob && message->data)
            static_cast<PoolJob*>(message->data)->Execute();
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

WorkerPool::WorkerPool()
{
    threadCount_ = std::min(GetProcessorCount(), 4);
    if (threadCount_ < 1)
        threadCount_ = 1;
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
