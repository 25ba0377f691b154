// Mutex on POSIX: a pthread mutex with default attributes.
#include "win32/Mutex.h"

#include <pthread.h>

namespace rt {

Mutex::Mutex() {
    pthread_mutex_init(&state.Emplace<pthread_mutex_t>(), nullptr);
}

Mutex::~Mutex() { pthread_mutex_destroy(&state.As<pthread_mutex_t>()); }

void Mutex::Lock() { pthread_mutex_lock(&state.As<pthread_mutex_t>()); }

void Mutex::Unlock() { pthread_mutex_unlock(&state.As<pthread_mutex_t>()); }

}  // namespace rt
