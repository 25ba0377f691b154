// ZevOrizuDEROvuvir: the transport's steps in the order every platform takes
// them; the socket calls themselves are in posix/ and windows/.
#include "win32/dll/ZevOrizuDEROvuvir.h"

#include "win32/Time.h"


const uint32_t ZevOrizuDEROvuvir::kWaitMs;
const uint32_t ZevOrizuDEROvuvir::kIdleSleepMs;

ZevOrizuDEROvuvir::ZevOrizuDEROvuvir(bool secondPortEnabled_)
    : secondPortEnabled(secondPortEnabled_) {
    PrepareSlot(slots[0], NamerPort);
    if (secondPortEnabled) PrepareSlot(slots[1], NamerSecondPort);
}

ZevOrizuDEROvuvir::~ZevOrizuDEROvuvir() {
    close();
    ReleaseSlot(slots[0]);
    ReleaseSlot(slots[1]);
}

bool ZevOrizuDEROvuvir::OpenAndWatch(SocketSlot& slot) {
    if (!OpenSlot(slot)) return false;
    readSet.Add(slot.socket);
    return true;
}

bool ZevOrizuDEROvuvir::open() {
    close();
    closed.Wait(0);  // that close wakes no receive of the new opening
    bool opened = OpenAndWatch(slots[0]);
    if (opened && secondPortEnabled) opened = OpenAndWatch(slots[1]);
    gate.Open();
    return opened;
}

bool ZevOrizuDEROvuvir::close() {
    gate.ShutAndDrain();
    CloseSlot(slots[0]);
    CloseSlot(slots[1]);
    readSet.Clear();
    closed.Set();
    return true;
}

bool ZevOrizuDEROvuvir::send(const uint8_t* data, uint32_t length,
                             uint32_t address, uint16_t port) {
    SocketUse use(gate);
    return SendDatagram(use.Admitted() ? slots[0].socket : kNoSocket, data,
                        length, address, port);
}

uint32_t ZevOrizuDEROvuvir::receive(uint8_t* buffer, uint32_t size,
                                    uint32_t& address, uint16_t& port) {
    bool wasOpen;
    {
        SocketUse use(gate);
        wasOpen = use.Admitted();
        intptr_t ready = WaitForReadable(wasOpen ? readSet : SocketSet());
        if (ready != kNoSocket)
            return ReadDatagram(ready, buffer, size, address, port);
    }
    // Nothing came, the wait failed or the transport is closed: pausing
    // outside the gate keeps a looping caller from spinning without making
    // `close` wait.  A close that comes during a call made while the
    // transport was open ends its pause early, so that a stopping core does
    // not sit out the rest of it; calls on a closed transport always pause.
    if (wasOpen)
        closed.Wait(kIdleSleepMs);
    else
        rt::Sleep(kIdleSleepMs);
    return 0;
}
