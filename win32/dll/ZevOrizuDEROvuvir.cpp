// ZevOrizuDEROvuvir: the transport's steps in the order every platform takes
// them; the socket calls themselves are in posix/ and windows/.
#include "win32/dll/ZevOrizuDEROvuvir.h"

#include "win32/Time.h"

const uint32_t ZevOrizuDEROvuvir::WaitMs;
const uint32_t ZevOrizuDEROvuvir::IdleSleepMs;
const uint32_t ZevOrizuDEROvuvir::DrainLimit;
const uint32_t ZevOrizuDEROvuvir::ReceiveBufferBytes;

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

bool ZevOrizuDEROvuvir::Fail(SocketFailure place) {
    TraceSocketFailure(place, LastSocketError());
    return false;
}

bool ZevOrizuDEROvuvir::OpenSlot(SocketSlot& slot) {
    slot.socket = CreateSocket();
    if (slot.socket == NoSocket) return Fail(SocketFailure::Create);
    if (!EnableBroadcast(slot.socket)) return Fail(SocketFailure::SetBroadcast);
    if (!ClaimPortAlone(slot.socket))
        return Fail(SocketFailure::SetExclusiveUse);
    if (!BindSocket(slot.socket, slot.bindAddress, slot.port))
        return Fail(SocketFailure::Bind);
    if (!ReadWithoutWaiting(slot.socket))
        return Fail(SocketFailure::SetNonBlocking);
    if (!ReserveReceiveBuffer(slot.socket))
        Fail(SocketFailure::SetReceiveBuffer);
    return true;
}

void ZevOrizuDEROvuvir::CloseSlot(SocketSlot& slot) {
    if (slot.socket == NoSocket) return;
    CloseSocket(slot.socket);
    slot.socket = NoSocket;
}

bool ZevOrizuDEROvuvir::WaitForReadable(const SocketSet& watched,
                                        ReadRound& next) {
    bool readable[SocketSet::Capacity];
    const int readyCount = WaitForEvents(watched, readable);
    if (readyCount < 0) Fail(SocketFailure::Wait);
    next.count = readyCount > 0 ? watched.ReadOrder(readable, next.sockets) : 0;
    next.current = 0;
    next.readFromCurrent = 0;
    return next.count != 0;
}

void ZevOrizuDEROvuvir::NextSocket() {
    ++round.current;
    round.readFromCurrent = 0;
}

bool ZevOrizuDEROvuvir::ReadNext(uint8_t* buffer, uint32_t size,
                                 uint32_t& length, uint32_t& address,
                                 uint16_t& port) {
    bool waited = false;
    for (;;) {
        if (round.current == round.count) {
            // A wait that found readable sockets which then held nothing (a
            // datagram the kernel dropped in between) ends the call without
            // the pause; one wait per call keeps `close` from waiting long.
            length = 0;
            if (waited) return true;
            waited = true;
            if (!WaitForReadable(readSet, round)) return false;
        }
        const ReadResult result = ReceiveFrom(
            round.sockets[round.current], buffer, size, length, address, port);
        if (result == ReadNothing) {
            NextSocket();
            continue;
        }
        if (result == ReadFailed) {
            // A socket that keeps failing waits for the next wait, as every
            // read ends with one socket error at most.
            Fail(SocketFailure::Receive);
            NextSocket();
            length = 0;
            return true;
        }
        if (++round.readFromCurrent == DrainLimit) NextSocket();
        return true;
    }
}

bool ZevOrizuDEROvuvir::SendDatagram(intptr_t socket, const uint8_t* data,
                                     uint32_t length, uint32_t address,
                                     uint16_t port) {
    if (!SendTo(socket, data, length, address, port))
        return Fail(SocketFailure::Send);
    return true;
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
    round = ReadRound();
    closed.Set();
    return true;
}

bool ZevOrizuDEROvuvir::send(const uint8_t* data, uint32_t length,
                             uint32_t address, uint16_t port) {
    SocketUse use(gate);
    return SendDatagram(use.Admitted() ? slots[0].socket : NoSocket, data,
                        length, address, port);
}

uint32_t ZevOrizuDEROvuvir::receive(uint8_t* buffer, uint32_t size,
                                    uint32_t& address, uint16_t& port) {
    bool wasOpen;
    {
        SocketUse use(gate);
        wasOpen = use.Admitted();
        if (wasOpen) {
            uint32_t length = 0;
            if (ReadNext(buffer, size, length, address, port)) return length;
        } else {
            // Waits on no socket, as a wait on closed sockets would; the
            // round belongs to the open transport and is not touched.
            ReadRound none;
            WaitForReadable(SocketSet(), none);
        }
    }
    // Nothing came, the wait failed or the transport is closed: pausing
    // outside the gate keeps a looping caller from spinning without making
    // `close` wait.  A close that comes during a call made while the
    // transport was open ends its pause early, so that a stopping core does
    // not sit out the rest of it; calls on a closed transport always pause.
    if (wasOpen)
        closed.Wait(IdleSleepMs);
    else
        rt::Sleep(IdleSleepMs);
    return 0;
}
