// Thread: a platform thread that runs one ThreadBody.
//
// ThreadBody is what a thread runs; MemberThreadBody runs an operation of an
// object (the core's receive and event loops).  A body signals its
// finishedEvent as the last thing it does, and Join waits on that event, so
// a caller can wait for the body with a time-out without waiting on the
// platform thread itself.
//
// The Thread owns its body.  Releasing a Thread neither stops nor waits for
// a thread whose body has not been seen to finish; such a thread keeps the
// body alive and frees it itself when run() returns, so it never runs on
// freed memory.  What run() itself touches (the object of a
// MemberThreadBody, say) stays the caller's concern.
#ifndef WIN32_THREAD_H
#define WIN32_THREAD_H

#include <stdint.h>

#include <atomic>

#include "win32/Event.h"
#include "win32/PlatformStorage.h"

namespace rt {

class ThreadBody {
public:
    ThreadBody();
    virtual ~ThreadBody();

    // The work of the thread.  Must set finishedEvent as its last action.
    virtual void run() = 0;

    Event finishedEvent;

private:
    friend class Thread;

    ThreadBody(const ThreadBody&) = delete;
    ThreadBody& operator=(const ThreadBody&) = delete;

    // Who still needs this body: its Thread object and, while it runs, the
    // platform thread.  The last one to let go deletes it.
    std::atomic<int> holders;
};

template <typename T>
class MemberThreadBody : public ThreadBody {
public:
    MemberThreadBody(T* context_, void (T::*body_)())
        : context(context_), body(body_) {}

    void run() override {
        (context->*body)();
        finishedEvent.Set();
    }

private:
    T* context;  // not owned
    void (T::*body)();
};

// Defined by each platform: the entry point of the platform thread.
struct ThreadEntry;

class Thread {
public:
    // A Join time-out that never expires.
    static const uint32_t WaitForever = Event::WaitForever;

    // Takes ownership of `body` (which may be null: then nothing runs).  The
    // thread is not started.
    explicit Thread(ThreadBody* body);
    ~Thread();

    // Creates the platform thread, with default attributes and stack size,
    // and lets it run the body at once.  Does nothing on a started thread.
    // True when a platform thread runs (or ran) the body; false when there
    // is no body or the platform cannot create the thread: the body then
    // never runs.
    bool Start();

    // True when the body has finished within timeoutMs milliseconds
    // (WaitForever: without end).  Once true, it stays true at once.  True
    // at once also when no platform thread exists (never started, no body,
    // or the platform refused to create it): nothing runs the body then.
    // After the body is seen to finish, Join waits the few instructions
    // until the platform thread has exited.
    bool Join(uint32_t timeoutMs);

private:
    friend struct ThreadEntry;

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Runs the body on the calling platform thread and lets go of it.
    static void RunBody(ThreadBody* body);
    // Lets go of one hold on `body`; the last hold deletes it.
    static void Release(ThreadBody* body);

    // Platform half.  Creates the thread that runs RunBody(body) and keeps
    // its handle; false when the platform refused.
    bool CreatePlatformThread();
    // Waits for the exit of the thread whose body has finished and frees
    // its handle.
    void ReapPlatformThread();
    // Frees the handle of a thread that may still run; it goes on alone.
    void DetachPlatformThread();

    ThreadBody* body;
    bool started;   // a platform thread exists (or existed) for the body
    bool finished;  // Join has seen the body finish and reaped the thread
    PlatformStorage<16> handle;
};

}  // namespace rt

#endif
