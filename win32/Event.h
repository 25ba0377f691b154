// Event: an auto-reset signal between threads.
//
// Created unnamed and not signalled.  Set() signals it; a wait that finds it
// signalled, or is woken by it, resets it, so each signal releases exactly
// one wait.  Signals given while nobody waits collapse into one.
#ifndef WIN32_EVENT_H
#define WIN32_EVENT_H

#include <stdint.h>

#include "win32/PlatformStorage.h"

namespace rt {

class Event {
public:
    // A time-out that never expires.
    static const uint32_t WaitForever = 0xFFFFFFFF;

    Event();
    ~Event();

    void Set();

    // Waits without time-out.  Returns the platform's wait result: 0 when
    // the event was signalled, another value when the wait failed.
    uint32_t Wait();

    // True when the event was signalled within timeoutMs milliseconds.  A
    // time-out of 0 only takes a signal that is already there; WaitForever
    // waits without end.
    bool Wait(uint32_t timeoutMs);

private:
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    PlatformStorage<128> state;
};

}  // namespace rt

#endif
