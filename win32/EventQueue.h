// EventQueue: the bounded queue of NamerEvents that feeds the event thread.
//
// A ring of capacity + 1 entries of which at most `capacity` hold waiting
// events; the one entry that is never filled tells a full ring from an empty
// one.  Any number of threads post; one thread pops.  A mutex guards the
// ring, and the event `notEmpty`, set by every successful post, wakes the
// popping thread.
//
//   storage: [ 0 ][ 1 ][ 2 ] ... [ capacity ]
//                   ^readPos         ^writePos      count = entries from
//                   oldest entry     next post      readPos onwards (wrapping)
//
// The storage is allocated once, at construction.  When that allocation
// fails the queue has no room at all: every Post is refused and every
// WaitAndPop ends empty after its time-out.
#ifndef WIN32_EVENTQUEUE_H
#define WIN32_EVENTQUEUE_H

#include <stdint.h>

#include "win32/Event.h"
#include "win32/Mutex.h"

namespace rt {

// One queue entry.  Words that a kind does not use are 0.
struct NamerEvent {
    int32_t kind;
    uint32_t address;         // IPv4 address, host order
    uint32_t port;            // UDP port in the low 16 bits
    uint32_t interfaceIndex;  // index into the core's interfaces, low 16 bits
};

class EventQueue {
public:
    explicit EventQueue(uint32_t capacity);
    // Drops the entries still waiting.
    virtual ~EventQueue();

    // Queues one entry and wakes the popping thread.  False, with the entry
    // dropped, when the queue is full.
    bool Post(int32_t kind, uint32_t address, uint32_t port,
              uint32_t interfaceIndex);

    // Takes the oldest entry into `event`.  When the queue is empty, waits up
    // to timeoutMs milliseconds (Event::WaitForever: without end) for a post.
    // False when no entry came in time; `event` is then unchanged.  For one
    // popping thread only.
    bool WaitAndPop(uint32_t timeoutMs, NamerEvent& event);

private:
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // The position after `pos`, back to the first entry after the last.
    uint32_t Advance(uint32_t pos) const;

    NamerEvent* storage;  // slotCount entries, owned; null when unallocated
    uint32_t writePos;    // entry where the next post writes
    uint32_t readPos;     // entry that the next pop reads
    uint32_t count;       // entries waiting, from readPos onwards
    uint32_t slotCount;   // capacity + 1, or 1 when storage is null
    Event notEmpty;
    Mutex lock;  // over storage, both positions and count
};

}  // namespace rt

#endif
