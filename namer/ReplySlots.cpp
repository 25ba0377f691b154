// ReplySlots: scheduling and taking the delayed hellos.
#include "namer/ReplySlots.h"

#include <string.h>

#include "win32/Time.h"

namespace {

const uint32_t Everyone = 0xFFFFFFFFu;  // 255.255.255.255

}  // namespace

// Out-of-class definition of the in-class constant, which the language needs once Count is
// odr-used, for example bound to a reference.
const int ReplySlots::Count;

// Zeroing every byte leaves each slot with inUse and shortHello false.
void ReplySlots::Clear() { memset(slots, 0, sizeof slots); }

bool ReplySlots::Schedule(uint32_t address, uint16_t port,
                          uint16_t interfaceIndex, uint32_t now,
                          uint32_t delayMs, bool checkDuplicates) {
    // The whole duplicate pass runs before any slot is taken, so a covered request never takes a
    // free slot.
    if (checkDuplicates) {
        for (int s = 0; s < Count; ++s) {
            const ReplySlot& slot = slots[s];
            if (slot.inUse && slot.port == port &&
                slot.interfaceIndex == interfaceIndex &&
                (slot.address == address || slot.address == Everyone))
                return false;
        }
    }
    for (int s = 0; s < Count; ++s) {
        ReplySlot& slot = slots[s];
        if (slot.inUse) continue;
        slot.inUse = true;
        slot.address = address;
        slot.port = port;
        slot.interfaceIndex = interfaceIndex;
        // Every scheduled slot starts as a short hello; the non-const operator[] can change it
        // afterwards.
        slot.shortHello = true;
        // For example, now 0xFFFFFF00 with delay 0x200 gives dueTime 0x100.
        slot.dueTime = now + delayMs;  // wraps modulo 2^32
        return true;
    }
    return false;
}

bool ReplySlots::TakeDue(int index, uint32_t now, ReplySlot& due) {
    ReplySlot& slot = slots[index];
    if (!slot.inUse || !rt::DeadlineReached(now, slot.dueTime)) return false;
    // The slot is copied before it is freed, so the caller keeps its values while Schedule can
    // reuse the slot at once.
    due = slot;
    slot.inUse = false;
    return true;
}
