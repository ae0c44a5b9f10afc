#pragma once
// The worker pool: up to four threads, one per processor the process may run on beside its owner's,
// taking jobs from one shared mailbox and answering each message with JobDone in a reply mailbox.
// Every job runs with the floating-point state (x87 control word, MXCSR) of the thread that posted
// it.
//
// What a poster may rely on: each posted message is taken by exactly one worker, which posts one
// JobDone after it (for RunJob after PoolJob::Execute has returned); jobs are handed out newest
// first; replies carry no identity, so an owner that posted n jobs knows all n have finished once
// WaitReplies(n) returns. Posting and waiting happen on one thread. The pool neither owns nor
// frees jobs.
#include <atomic>
#include <cstdint>
#include <memory>

#include "memory_exception.h"
#include "threads.h"
#include "x87_control.h"

enum PoolMessageCode : int32_t {
    kPoolNothing = 1,
    kPoolRunJob = 2,
    kPoolQuit = 3,
    kPoolJobDone = 4,
};

// A unit of work; Execute runs on a worker thread, outside every lock of the pool.
class PoolJob {
public:
    virtual ~PoolJob() = default;
    virtual void Execute() = 0;
};

// A list of (code, data) messages, pushed and taken at its head (last in, first out). Any number
// of threads may post; readers are admitted one at a time to the wait. A polling mailbox lets its
// readers look at the list for a while before they wait: the passes of one frame follow each other
// within a millisecond or so, and waking a sleeping thread takes tens of microseconds, one reader
// after the other. Each reading thread's poll time follows the gaps it sees between messages: a
// poll that finds nothing halves it (down to none), a message that comes soon after the reader
// began to look raises it to twice that gap (at most kPollMicroseconds), so an idle reader soon
// costs nothing and a busy one keeps polling.
class Mailbox : public CObject {
public:
    // One message. A node made beforehand can be posted when no memory is left.
    struct Node : CObject {
        int32_t code = 0;
        void* data = nullptr;
        Node* next = nullptr;
        FloatState floats;  // the poster's, for Post's messages: a job runs with it
    };

    // polls: whether readers poll before they wait; worth it only while every reader and poster
    // has a processor of its own. Without the argument: when there are several processors.
    Mailbox();
    explicit Mailbox(bool polls);
    // Frees the nodes still held; their data is not touched.
    ~Mailbox();
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    // 0, or -108 when no node can be had (the mailbox is then unchanged). The message carries the
    // posting thread's floating-point state.
    int16_t Post(int32_t code, void* data);
    // Blocks until a message is there, takes the newest, writes code and data through the
    // pointers that are not null; 0.
    int16_t Get(int32_t* code, void** data);

    // Post and Get over nodes the caller owns outside the mailbox: PostNode takes the node over and
    // cannot fail; TakeNode blocks like Get and hands the newest node to the caller.
    void PostNode(Node* node);
    Node* TakeNode();

    // Messages held now (for tests).
    int Count();
    bool Polls() const { return polls_; }

    // The longest poll, and the shortest below which a reader waits at once.
    static constexpr int32_t kPollMicroseconds = 2000;
    static constexpr int32_t kShortestPoll = 20;

private:
    // The newest node when one comes within the calling thread's poll time; null otherwise.
    Node* PollNode();
    // The newest node, waiting on the event as long as needed.
    Node* WaitNode();
    // The newest node, under the list lock; null when the list is empty.
    Node* PopLocked();

    // The list's own lock, held for a few pointer moves only: a waiter spins (yielding now and
    // then) instead of going to sleep, which would cost a wake-up per contended post.
    class ListLock
    {
      public:
        void Lock();
        bool TryLock();
        void Unlock() { held_.store(false, std::memory_order_release); }

      private:
        std::atomic<bool> held_{false};
    };

    CEvent wakeUp_;
    ListLock listLock_;
    CMutex readerMutex_;
    Node* head_ = nullptr;
    std::atomic<int32_t> held_{0};  // nodes in the list, for the polling readers
    int32_t waiting_ = 0;           // readers waiting for the event (at most one), under listLock_
    bool polls_ = false;
};

class WorkerPool;

// Stands for one worker thread that started. Releasing it stops one worker (whichever takes the
// Quit); the slot's thread is joined when the slot is destroyed, after the pool has released every
// slot. The Quit message is made with the slot, before its thread starts, so that the worker can
// always be told to quit, also when no memory is left by then.
class WorkerSlot : public CObject {
public:
    WorkerSlot() = default;
    ~WorkerSlot();
    WorkerSlot(const WorkerSlot&) = delete;
    WorkerSlot& operator=(const WorkerSlot&) = delete;

    // Posts the slot's Quit, takes one reply, forgets the pool; 0. Nothing when already released.
    int16_t Release();

    WorkerPool* pool = nullptr;
    std::unique_ptr<CWinThread> thread;
    Mailbox::Node* quit = nullptr;  // owned until Release posts it
};

class WorkerPool : public CObject {
public:
    // Starts one worker thread per usable processor but the owner's (at least 1, at most 4); a
    // slot is kept only for a thread that started. Its mailboxes poll only when the workers and
    // the owner have a processor each.
    WorkerPool();
    // Stops every worker (last slot first), joins its thread, frees the mailboxes.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Posts (RunJob, job): 0, or -108 when nothing was queued (no reply comes then). Never blocks
    // longer than the list operation and never runs the job on the calling thread.
    int16_t PostJob(PoolJob* job);
    // Takes n replies, waiting for each; 0. n <= 0 returns at once.
    int16_t WaitReplies(int32_t n);
    // The worker loop on the caller's own thread, until a Quit; 0.
    int32_t RunWorker();

    // Threads meant for this process (1..4) and slots of threads that started and are not released.
    int32_t ThreadCount() const { return threadCount_; }
    int32_t RunningWorkers() const;

    Mailbox& JobMailbox() { return jobs_; }
    Mailbox& ReplyMailbox() { return replies_; }

private:
    int32_t threadCount_ = 0;
    int32_t slotCount_ = 0;
    WorkerSlot* slots_ = nullptr;
    Mailbox jobs_;
    Mailbox replies_;
};

// True when the process may run on more than one processor.
bool HasSeveralProcessors();
// The procedure of every worker thread: the worker loop on pool; 0 after a Quit, and 0xFFFFFFFF
// at once for a null pool.
uint32_t WorkerThreadProc(void* pool);
