// ZevOrizuDEROvuvir: the library's UDP transport.  Two broadcast-capable UDP
// sockets bound exclusively to every local IPv4 address, one on port 1069
// and one on port 51069; `receive` hands back one datagram at a time with
// its sender, reading what the sockets hold before it waits again, and every
// datagram that `send` sends leaves from the port-1069 socket.
//
// This header is the same on every platform: socket handles are intptr_t
// values, ports and addresses are kept in network byte order as plain
// numbers, and the platform's implementation (posix/ or windows/) builds its
// own socket structures from them.  Every socket failure also reaches the
// trace hook of SocketTrace.h.
//
// Threads: `open` and `close` run on the host's thread, `receive` on the
// receive thread, `send` on whichever thread holds the caller's send lock;
// `close` may run while the others are inside (see SocketUseGate.h).
#ifndef WIN32_DLL_ZEVORIZUDEROVUVIR_H
#define WIN32_DLL_ZEVORIZUDEROVUVIR_H

#include <stdint.h>

#include "namer/TransportBase.h"
#include "namer/wire/Protocol.h"
#include "win32/Event.h"
#include "win32/dll/SocketSet.h"
#include "win32/dll/SocketTrace.h"
#include "win32/dll/SocketUseGate.h"

// One of the transport's sockets and what opening it needs.
struct SocketSlot {
    intptr_t socket;       // NoSocket until created, and again after close
    uint16_t port;         // local port, network byte order; 0 when unused
    bool libraryStarted;   // the platform's socket library was started for
                           // this slot and is released with the transport
    uint32_t bindAddress;  // local IPv4 address, network byte order: 0.0.0.0

    SocketSlot()
        : socket(NoSocket), port(0), libraryStarted(false), bindAddress(0) {}
};

class ZevOrizuDEROvuvir final : public TransportBase {
public:
    // The readiness wait of `receive`, and the pause after a wait that found
    // nothing or failed, so that a caller looping on `receive` never spins.
    static const uint32_t WaitMs = 10;
    static const uint32_t IdleSleepMs = 500;
    // The most datagrams read from one socket per readiness wait: enough to
    // spread the wait over many datagrams, few enough that a flood on one
    // port holds the other back only briefly.
    static const uint32_t DrainLimit = 64;
    // The receive buffer each socket asks for.  Datagrams that arrive during
    // the idle pause wait in it: a flood of 5000 small queries a second
    // brings about 2600 of them in 510 ms, which overflow the usual default
    // (about 200 KiB on Linux, where each counts for some 800 bytes) and
    // would take the pings beside them down.  Memory is used only while
    // datagrams wait.
    static const uint32_t ReceiveBufferBytes = 2 * 1024 * 1024;

    // Prepares slot 0 (port 1069) and, when `secondPortEnabled`, slot 1
    // (port 51069); no socket is created yet.
    explicit ZevOrizuDEROvuvir(bool secondPortEnabled);
    // Closes what is still open and releases the platform's socket library.
    ~ZevOrizuDEROvuvir();

    // Creates, configures, binds and watches slot 0 and then, if enabled,
    // slot 1; false at the first failure (slot 1 is not tried when slot 0
    // failed).  Sockets that did open stay usable.  Sockets of an earlier
    // `open` are closed first, so the object can be opened again.
    bool open() override;
    // Closes both sockets and forgets the watched set; waits for a `send` or
    // `receive` in progress to leave the sockets first (at most about 10 ms).
    // Harmless when nothing is open.  Always true.
    bool close() override;
    // One datagram from port 1069 to `address`:`port` (host order); false on
    // a socket error, also when the transport is not open.
    bool send(const uint8_t* data, uint32_t length, uint32_t address,
              uint16_t port) override;
    // Reads one datagram of at most `size` bytes; stores its sender in host
    // order and returns its length.  The datagram comes from the sockets
    // that the last readiness wait found readable, port 51069 first when
    // both were, each read until it is empty or gave DrainLimit datagrams;
    // only then does a call wait again, up to 10 ms.  Returns 0 for an empty
    // datagram, one longer than `size` (dropped) and a socket error (both
    // end that socket's turn), and when a wait's readable sockets held
    // nothing after all; after a quiet, failed or closed wait it pauses
    // 500 ms (a close ends the pause) and returns 0.  Waits at most once per
    // call.  Allocates nothing.
    uint32_t receive(uint8_t* buffer, uint32_t size, uint32_t& address,
                     uint16_t& port) override;

private:
    ZevOrizuDEROvuvir(const ZevOrizuDEROvuvir&) = delete;
    ZevOrizuDEROvuvir& operator=(const ZevOrizuDEROvuvir&) = delete;

    // The platform half, in posix/ and windows/ZevOrizuDEROvuvir.cpp: the
    // system calls alone.  Failures come back as false, NoSocket or -1,
    // with the error code left for LastSocketError.

    // Stores `port` and the any-address in network order and starts the
    // platform's socket library for the slot where there is one.
    static void PrepareSlot(SocketSlot& slot, uint16_t port);
    // Releases what PrepareSlot started.
    static void ReleaseSlot(SocketSlot& slot);
    // The platform's last socket error code (errno, WSAGetLastError).
    static int LastSocketError();
    // A new UDP socket, or NoSocket.
    static intptr_t CreateSocket();
    static bool EnableBroadcast(intptr_t socket);
    // Makes sure no other socket can bind the port beside this one: a step
    // of its own on Windows (SO_EXCLUSIVEADDRUSE), nothing to do on POSIX,
    // where a socket without SO_REUSEADDR/SO_REUSEPORT is never shared.
    static bool ClaimPortAlone(intptr_t socket);
    static bool BindSocket(intptr_t socket, uint32_t networkAddress,
                           uint16_t networkPort);
    // Makes every read of `socket` return at once when no datagram waits: a
    // mode of the socket on Windows (which also keeps a send from waiting
    // for buffer room); nothing to do on POSIX, where each read asks so.
    static bool ReadWithoutWaiting(intptr_t socket);
    // Asks for a receive buffer of ReceiveBufferBytes; the platform may
    // grant less without failing.
    static bool ReserveReceiveBuffer(intptr_t socket);
    static void CloseSocket(intptr_t socket);
    // Waits up to WaitMs for the sockets of `watched`; returns the wait's
    // result (-1 failed, 0 nothing, else something is ready) and, when it
    // is positive, marks in `readable` (one flag per watched socket) those
    // that a read will not block on.
    static int WaitForEvents(const SocketSet& watched, bool* readable);
    // What a read that does not wait found.
    enum ReadResult {
        ReadOne,      // a datagram: its length and sender (host order) are set
        ReadNothing,  // no datagram was waiting
        ReadFailed    // a socket error, or a datagram longer than the buffer,
                      // now dropped (the error code is the message-size one)
    };
    // Reads one waiting datagram of at most `size` bytes without waiting for
    // one to arrive.
    static ReadResult ReceiveFrom(intptr_t socket, uint8_t* buffer,
                                  uint32_t size, uint32_t& length,
                                  uint32_t& address, uint16_t& port);
    // Sends one datagram to address:port (host order).
    static bool SendTo(intptr_t socket, const uint8_t* data, uint32_t length,
                       uint32_t address, uint16_t port);

    // The shared half, in ZevOrizuDEROvuvir.cpp.

    // Reports `place` with the last socket error to the trace hook; false.
    static bool Fail(SocketFailure place);
    // Creates the slot's socket, allows broadcasts, claims the port alone,
    // binds and makes reads return at once; false at the first failing
    // step.  A refused receive buffer is traced but fails nothing.  A
    // socket created before a later step failed stays in the slot, so that
    // CloseSlot closes it.
    static bool OpenSlot(SocketSlot& slot);
    // Closes the slot's socket, if any, and forgets it.
    static void CloseSlot(SocketSlot& slot);
    struct ReadRound;
    // Waits for the sockets of `watched` and makes `next` a new round of
    // those that became readable, in reading order (SocketSet::ReadOrder);
    // false, with an empty round, when none did or the wait failed.
    static bool WaitForReadable(const SocketSet& watched, ReadRound& next);
    // Leaves the round's current socket for the next one.
    void NextSocket();
    // Takes the next datagram of the round, waiting first when the round is
    // over; false when that wait found nothing or failed.  `length` is 0
    // for what `receive` returns as 0 without the pause.
    bool ReadNext(uint8_t* buffer, uint32_t size, uint32_t& length,
                  uint32_t& address, uint16_t& port);
    // Sends one datagram; see `send`.
    static bool SendDatagram(intptr_t socket, const uint8_t* data,
                             uint32_t length, uint32_t address, uint16_t port);
    bool OpenAndWatch(SocketSlot& slot);

    bool secondPortEnabled;
    SocketSlot slots[2];  // slot 0: port 1069, slot 1: port 51069
    SocketSet readSet;    // the sockets that opened, in the order they did
    SocketUseGate gate;   // admits send and receive while the sockets exist
    rt::Event closed;     // set by close: ends an idle pause in receive

    // The sockets that the last wait found readable, in reading order, and
    // how far `receive` has read them; only the receive thread touches it
    // while the transport is open, `close` empties it.
    struct ReadRound {
        intptr_t sockets[SocketSet::Capacity];
        uint32_t count;    // sockets in the round
        uint32_t current;  // the one being read; count when the round is over
        uint32_t readFromCurrent;  // datagrams it gave in this round
        ReadRound() : count(0), current(0), readFromCurrent(0) {}
    };
    ReadRound round;
};

#endif
