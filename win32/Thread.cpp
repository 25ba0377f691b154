// Thread: the platform-free half: starting, joining and releasing, and the
// shared ownership of the body between the Thread and its running thread.
#include "win32/Thread.h"

namespace rt {

const uint32_t Thread::WaitForever;

ThreadBody::ThreadBody() : holders(1) {}

ThreadBody::~ThreadBody() {}

Thread::Thread(ThreadBody* body_)
    : body(body_), started(false), finished(false) {}

Thread::~Thread() {
    if (!body) return;
    if (started && !finished) DetachPlatformThread();
    Release(body);
}

bool Thread::Start() {
    if (!body) return false;
    if (started) return true;
    body->holders.fetch_add(1);
    if (CreatePlatformThread()) {
        started = true;
    } else {
        body->holders.fetch_sub(1);
    }
    return started;
}

bool Thread::Join(uint32_t timeoutMs) {
    if (!started || finished) return true;
    if (!body->finishedEvent.Wait(timeoutMs)) return false;
    ReapPlatformThread();
    finished = true;
    return true;
}

void Thread::RunBody(ThreadBody* body) {
    body->run();
    Release(body);
}

void Thread::Release(ThreadBody* body) {
    if (body->holders.fetch_sub(1) == 1) delete body;
}

}  // namespace rt
