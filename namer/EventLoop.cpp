// The event thread: serves the event queue and sends the delayed hellos
// that wait in the 16 reply slots.
//
// Each pass waits up to 100 ms for one event, acts on it, then sends every
// slot that has fallen due.  A due slot is therefore sent at most about
// 100 ms late while the thread is idle; while it runs a boot-up probe it
// neither takes events nor checks slots.  The slots belong to this thread
// alone and need no lock.
#include "namer/NamerCore.h"
#include "namer/wire/Protocol.h"
#include "win32/Random.h"
#include "win32/Time.h"

namespace {

const uint32_t QueueWaitMs = 100;
const uint32_t ReplySpreadMs = 1000;  // delayed hellos wait 0..999 ms
const uint32_t AnnouncementRounds = 3;
const uint32_t AnnouncementRoundMs = 1000;
const uint16_t LowWordMask = 0xFFFF;

}  // namespace

void NamerCore::EventLoop() {
    replySlots.Clear();
    while (running) {
        rt::NamerEvent event;
        if (events.WaitAndPop(QueueWaitMs, event)) HandleEvent(event);
        SendDueReplies();
    }
    // Slots still pending are dropped unsent.
}

void NamerCore::HandleEvent(const rt::NamerEvent& event) {
    const uint16_t port = static_cast<uint16_t>(event.port & LowWordMask);
    const uint16_t interfaceIndex =
        static_cast<uint16_t>(event.interfaceIndex & LowWordMask);
    switch (event.kind) {
    case KindNone:
        break;
    case KindHello:
        SendHello(event.address, port, interfaceIndex, false);
        break;
    case KindDelayedHello:
        ScheduleReply(event.address, port, interfaceIndex,
                      rt::Random(ReplySpreadMs), true);
        break;
    case KindAnnounce:
        ScheduleAnnouncements();
        break;
    case KindBootUp:
        // Boot-up is complete once the last interface's probe has ended.
        for (int32_t i = 0; i < interfaceCount; ++i) BootUpProbe(i);
        if (running) bootComplete = true;
        bootDoneEvent.Set();
        break;
    default:
        Log(3, "Invalid message in event thread");
        break;
    }
}

// Three rounds of short hellos to every interface's broadcast address, due
// 0..999, 1000..1999 and 2000..2999 ms from now; within a round every
// interface has the same delay.  No duplicate check: the rounds of one
// interface share address, port and interface.  Rounds that find no free
// slot are dropped.
void NamerCore::ScheduleAnnouncements() {
    for (uint32_t round = 0; round < AnnouncementRounds; ++round) {
        const uint32_t delay =
            round * AnnouncementRoundMs + rt::Random(AnnouncementRoundMs);
        for (int32_t i = 0; i < interfaceCount; ++i)
            ScheduleReply(BroadcastAddress(i), NamerPort,
                          static_cast<uint16_t>(i), delay, false);
    }
}

// The rules are ReplySlots'; this adds the clock.
bool NamerCore::ScheduleReply(uint32_t address, uint16_t port,
                              uint16_t interfaceIndex, uint32_t delayMs,
                              bool checkDuplicates) {
    return replySlots.Schedule(address, port, interfaceIndex, rt::TickCount(),
                               delayMs, checkDuplicates);
}

// Sends every pending slot whose due time has come, reading the tick count
// afresh for each, and frees it whether or not the send succeeded.  A slot
// first checked more than 65535 ms after its due time counts as not due
// and waits until the tick count wraps round to it again.
void NamerCore::SendDueReplies() {
    for (int s = 0; s < ReplySlotCount; ++s) {
        ReplySlot due;
        if (!replySlots.TakeDue(s, rt::TickCount(), due)) continue;
        SendHello(due.address, due.port, due.interfaceIndex, due.shortHello);
    }
}
