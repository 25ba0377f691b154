// Thread on POSIX: pthreads with default attributes.  A thread whose body
// was seen to finish is reaped with pthread_join; any other is detached when
// its Thread is released.
#include "win32/Thread.h"

#include <pthread.h>

namespace rt {

struct ThreadEntry {
    static void* Run(void* body) {
        Thread::RunBody(static_cast<ThreadBody*>(body));
        return nullptr;
    }
};

bool Thread::CreatePlatformThread() {
    return pthread_create(&handle.Emplace<pthread_t>(), nullptr,
                          &ThreadEntry::Run, body) == 0;
}

void Thread::ReapPlatformThread() {
    pthread_join(handle.As<pthread_t>(), nullptr);
}

void Thread::DetachPlatformThread() { pthread_detach(handle.As<pthread_t>()); }

}  // namespace rt
