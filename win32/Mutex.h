// Mutex: mutual exclusion between the library's threads, and MutexLock, the
// scoped guard that holds a Mutex for the lifetime of a block.
//
// The mutex is created free and unnamed and closed when the wrapper is
// destroyed.  A thread must not lock a mutex it already holds: the POSIX
// mutex is not recursive (the Windows one is).
#ifndef WIN32_MUTEX_H
#define WIN32_MUTEX_H

#include "win32/PlatformStorage.h"

namespace rt {

class Mutex {
public:
    Mutex();
    ~Mutex();

    // Waits without time-out until the mutex is free, then holds it.
    void Lock();
    // Frees the mutex; only its holder may call this.
    void Unlock();

private:
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    PlatformStorage<64> state;
};

class MutexLock {
public:
    explicit MutexLock(Mutex& mutex_) : mutex(mutex_) { mutex.Lock(); }
    ~MutexLock() { mutex.Unlock(); }

private:
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    Mutex& mutex;
};

}  // namespace rt

#endif
