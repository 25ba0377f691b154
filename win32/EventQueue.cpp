// EventQueue: the ring and its post and pop.
#include "win32/EventQueue.h"

#include <stddef.h>
#include <stdint.h>

#include <new>

namespace rt {

namespace {

// Storage for capacity + 1 zeroed entries, or null when that many cannot be
// counted in 32 bits, sized in size_t, or allocated.
NamerEvent* NewStorage(uint32_t capacity) {
    const uint64_t slots = static_cast<uint64_t>(capacity) + 1;
    if (slots > UINT32_MAX || slots > SIZE_MAX / sizeof(NamerEvent)) {
        return nullptr;
    }
    return new (std::nothrow) NamerEvent[static_cast<size_t>(slots)]();
}

}  // namespace

EventQueue::EventQueue(uint32_t capacity)
    : storage(NewStorage(capacity)),
      writePos(0),
      readPos(0),
      count(0),
      slotCount(storage ? capacity + 1 : 1) {}

EventQueue::~EventQueue() { delete[] storage; }

uint32_t EventQueue::Advance(uint32_t pos) const {
    ++pos;
    return pos == slotCount ? 0 : pos;
}

bool EventQueue::Post(int32_t kind, uint32_t address, uint32_t port,
                      uint32_t interfaceIndex) {
    MutexLock guard(lock);
    if (slotCount - count - 1 == 0) return false;
    NamerEvent& entry = storage[writePos];
    entry.kind = kind;
    entry.address = address;
    entry.port = port;
    entry.interfaceIndex = interfaceIndex;
    writePos = Advance(writePos);
    ++count;
    notEmpty.Set();
    return true;
}

bool EventQueue::WaitAndPop(uint32_t timeoutMs, NamerEvent& event) {
    lock.Lock();
    // Take away a signal left by earlier posts: the count, not the event,
    // says whether entries wait.  With a zero time-out this never blocks
    // while the lock is held.
    notEmpty.Wait(0);
    if (count == 0) {
        // A post between the Unlock and the Wait leaves notEmpty set, so the
        // wait then returns at once.
        lock.Unlock();
        notEmpty.Wait(timeoutMs);
        lock.Lock();
    }
    const bool taken = count > 0;
    if (taken) {
        event = storage[readPos];
        readPos = Advance(readPos);
        --count;
    }
    lock.Unlock();
    return taken;
}

}  // namespace rt
