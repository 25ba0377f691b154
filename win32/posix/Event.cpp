// Event on POSIX: a flag guarded by a mutex, with a condition variable on
// the monotonic clock so that time-outs ignore changes of the wall clock.
#include "win32/Event.h"

#include <pthread.h>
#include <time.h>

namespace rt {

namespace {

// Event's state: the mutex orders Set against both Waits, and the flag keeps a Set that comes
// before any Wait until one waiter takes it.
struct PosixEvent {
    pthread_mutex_t lock;
    pthread_cond_t signal;
    bool signalled;  // guarded by lock
};

const long NanosPerSecond = 1000000000L;

// The monotonic time `ms` milliseconds from now.
timespec DeadlineAfter(uint32_t ms) {
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(ms / 1000);
    // With 1500 ms and tv_nsec at 800000000, tv_sec gains 1 and tv_nsec reaches 1300000000, so the
    // carry below makes it one more second and 300000000.
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= NanosPerSecond) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= NanosPerSecond;
    }
    return deadline;
}

}  // namespace

const uint32_t Event::WaitForever;

Event::Event() {
    PosixEvent& event = state.Emplace<PosixEvent>();
    pthread_mutex_init(&event.lock, nullptr);
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    // pthread_cond_timedwait checks its absolute deadline against this clock, so it must match the
    // clock used in DeadlineAfter.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&event.signal, &attributes);
    pthread_condattr_destroy(&attributes);
    event.signalled = false;
}

Event::~Event() {
    PosixEvent& event = state.As<PosixEvent>();
    pthread_cond_destroy(&event.signal);
    pthread_mutex_destroy(&event.lock);
}

void Event::Set() {
    PosixEvent& event = state.As<PosixEvent>();
    pthread_mutex_lock(&event.lock);
    event.signalled = true;
    pthread_cond_signal(&event.signal);
    pthread_mutex_unlock(&event.lock);
}

uint32_t Event::Wait() {
    PosixEvent& event = state.As<PosixEvent>();
    pthread_mutex_lock(&event.lock);
    int error = 0;
    // The loop checks the flag again, so a spurious wake-up does not end the wait early.
    while (!event.signalled && error == 0) {
        error = pthread_cond_wait(&event.signal, &event.lock);
    }
    // Only a successful wait takes the signal; the result is 0 or the pthread error code.
    if (error == 0) event.signalled = false;
    pthread_mutex_unlock(&event.lock);
    return static_cast<uint32_t>(error);
}

bool Event::Wait(uint32_t timeoutMs) {
    if (timeoutMs == WaitForever) return Wait() == 0;
    PosixEvent& event = state.As<PosixEvent>();
    // The deadline is fixed once, so repeated wake-ups never lengthen the total time-out.
    const timespec deadline = DeadlineAfter(timeoutMs);
    pthread_mutex_lock(&event.lock);
    int error = 0;
    while (!event.signalled && error == 0) {
        error = pthread_cond_timedwait(&event.signal, &event.lock, &deadline);
    }
    // The flag is read after the loop whatever the error, so a Set that lands as the time-out
    // expires still counts.
    const bool signalled = event.signalled;
    event.signalled = false;
    pthread_mutex_unlock(&event.lock);
    return signalled;
}

}  // namespace rt
