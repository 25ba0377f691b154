// ReplySlots: the 16 short hellos that wait on the event thread for their
// due time, with the rules for taking a new one and for sending one.
//
// One thread owns the slots, so nothing here locks; nothing reads the clock
// either: the current tick count is passed in, which lets the rules be
// tested without waiting.
#ifndef NAMER_REPLYSLOTS_H
#define NAMER_REPLYSLOTS_H

#include <stdint.h>

// One pending delayed hello.
struct ReplySlot {
    bool inUse;
    uint32_t dueTime;
    uint32_t address;
    uint16_t port;
    uint16_t interfaceIndex;
    bool shortHello;
};

class ReplySlots {
public:
    static const int Count = 16;

    // Every slot free.
    ReplySlots() { Clear(); }
    void Clear();

    // Puts a short hello into the free slot of lowest index, due `delayMs`
    // after `now` (modulo 2^32).  With `checkDuplicates`, a pending slot for
    // the same port and interface whose address is this one or
    // 255.255.255.255 (which stands for every requester) already covers the
    // request.  False when nothing was added (covered, or all slots in use).
    bool Schedule(uint32_t address, uint16_t port, uint16_t interfaceIndex,
                  uint32_t now, uint32_t delayMs, bool checkDuplicates);

    // When slot `index` is pending and due at `now`, copies it to `due`,
    // frees it and returns true.  A slot first checked more than 65535 ms
    // after its due time counts as not due (see rt::DeadlineReached).
    bool TakeDue(int index, uint32_t now, ReplySlot& due);

    const ReplySlot& operator[](int index) const { return slots[index]; }
    ReplySlot& operator[](int index) { return slots[index]; }

private:
    ReplySlot slots[Count];
};

#endif
