// NamerCore: the single object that runs the name service.
//
// It holds the transport, the interfaces and the host by reference (through
// their abstract bases only), owns the local record table, the per-interface
// hello caches, the receive buffer, its two threads, the event queue, the
// boot-up signal and the send lock, and implements the whole protocol
// engine.  The engine is split over several source files, one concern each:
//
//   NamerCore.cpp        construction, start, stop
//   RecordTable.h/.cpp   the local record table (own class)
//   CoreRecords.cpp      the core's record operations over that table
//   HelloRecords.h/.cpp  the record lists of hellos and boot-up probes
//   HelloCache.h/.cpp    the cached hellos of every interface (own class)
//   ReplySlots.h/.cpp    the 16 delayed hellos and their rules (own class)
//   ServiceRecords.cpp   the published service list (record 43)
//   EventLoop.cpp        the event thread and its 16 reply slots
//   Announcements.cpp    hellos from the cache, boot-up probe
//   Reception.cpp        the receive thread, header checks, support, dispatch
//   CommandTable.cpp     one row per command: sender, support, records, handler
//   DeviceCommands.cpp   the command handlers
//   QueryAnswer.h        the discovery query's decision (DeviceCommands.cpp)
//   SendPath.cpp         datagrams, responses and log lines out of the device
//
// Calls run one way: reception -> command table -> handlers -> send path,
// and event thread -> announcements -> send path.
//
// The public face is what the exports and the host's thread use (the
// lifecycle, the four services, the service-list operations) plus
// HandlePacket, the entry point of one datagram.  The steps that one of
// the core's threads runs are private, and so are the record operations,
// which the core's code calls under sendLock (tests reach them through
// CoreRecordAccess, tests/support/CoreRecordAccess.h, which takes it).
//
// Threads and locking.  The host's thread calls the constructor, Start,
// WaitForBootupComplete, the service-list operations and the destructor.
// The receive thread runs ReceiveLoop and everything it calls; the event
// thread runs EventLoop and everything it calls.  One lock, `sendLock`,
// and no code holds it together with another lock of the core; see its
// declaration for what it guards.  The four flags are atomic and read
// without a lock.
#ifndef NAMER_NAMERCORE_H
#define NAMER_NAMERCORE_H

#include <stdint.h>

#include <atomic>

#include "namer/CommandRule.h"
#include "namer/HelloCache.h"
#include "namer/HostBase.h"
#include "namer/NetworkInterfaceBase.h"
#include "namer/RecordTable.h"
#include "namer/ReplySlots.h"
#include "namer/TransportBase.h"
#include "namer/util/ByteString.h"
#include "namer/util/OwningPtr.h"
#include "namer/util/RecordList.h"
#include "namer/util/SharedArray.h"
#include "namer/wire/Packet.h"
#include "win32/Event.h"
#include "win32/EventQueue.h"
#include "win32/Mutex.h"
#include "win32/Thread.h"

// Kinds of the events that reach the event thread through `events`.
enum EventKind {
    KindNone = 0,          // wake-up, no work
    KindHello = 1,         // full hello now to address:port of interface
    KindDelayedHello = 2,  // short hello after 0..999 ms, duplicates dropped
    KindAnnounce = 3,      // schedule the three announcement rounds
    KindBootUp = 4         // boot-up probe of every interface in turn
};

class NamerCore {
public:
    static const uint32_t ReceiveBufferSize = PacketMaximumSize;
    static const uint32_t EventQueueCapacity = 32;
    static const int ReplySlotCount = ReplySlots::Count;
    static const uint32_t BroadcastAll = 0xFFFFFFFFu;

    // Copies the interface list (not the objects), reads the device MAC from
    // interface 0 and stores record 32 and the four device texts (37, 40,
    // 39, 38).  `interfaceCount` must be at least 1; check IsValid() after
    // construction: it is false when memory ran out.
    NamerCore(TransportBase& transport, NetworkInterfaceBase* const* interfaces,
              int32_t interfaceCount, HostBase& callbacks, uint8_t deviceType,
              uint8_t deviceSubtype, const char* text37, const char* text40,
              const char* text39, const char* text38);
    // Stops the threads and closes the transport when started.  Never frees
    // what a still-running thread uses: after the two 2000 ms waits it keeps
    // waiting for a thread that has not finished (a host callback that never
    // returns blocks the stop, instead of crashing the process).  Must not
    // run on one of the core's own threads (see Halt).
    ~NamerCore();

    bool IsValid() const;

    // ---- lifecycle and services (host's thread unless noted) ----

    // 1 once the transport is open and both threads run (also for a core
    // that already runs).  0 when the transport could not be opened or a
    // thread could not be started: a level-3 line names the failure, the
    // transport is closed again and nothing runs or is sent; the core stays
    // as built and may be started again.  0 as well for a core that memory
    // ran out for, or that was halted.
    int32_t Start();
    // 0 once the boot-up probes of all interfaces have ended, at once for
    // every call after that.  -1 at once when the core does not run (not
    // started, start failed), and -1 for a wait that the core's stop ends.
    int32_t WaitForBootupComplete();
    // The first half of the stop, safe on any thread, also on one of the
    // core's own (a host callback that stops the library): asks both
    // threads to end, closes the transport and ends boot-up waits, without
    // waiting for anything.  The destruction, on another thread, then only
    // waits for the threads.  Nothing is sent after it.
    void Halt();
    // True on the core's receive and event threads.
    bool OnOwnThread() const;
    void RefreshIdentity();
    // The single path out of the device; false without sending while the
    // core is not started or when `packet` is null.
    bool SendPacket(const ByteArray* packet, uint32_t address, uint16_t port);
    uint32_t BroadcastAddress(int32_t interfaceIndex) const;
    // Levels below the fixed threshold 2 are dropped before formatting.
    void Log(int32_t level, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;

    // ---- service list (host's thread; take sendLock themselves) ----
    void AddServiceRecord(const ByteString& name, uint16_t value);
    void RemoveServiceRecord(const ByteString& name);

    // ---- one datagram ----
    // Handles one datagram of `length` bytes from senderAddress:senderPort
    // to its end: checks it, answers it through the send path, runs its
    // command's handler, calls the host, or posts a hello to the event
    // thread.  The receive thread calls it for every datagram it receives.
    // Another thread may stand in for it (a fuzzer, a benchmark, a test)
    // while the transport delivers nothing, since the host's callbacks
    // take one caller at a time; `bytes` stays unchanged for the call.
    // It needs no running thread: on a core that is not started every
    // decision is made and the host is called as usual, but no answer
    // leaves the device (each is logged at level 3 as a failed send) and a
    // posted hello waits in the queue.  Answers leave once Start has
    // returned 1.  Keeps no state between datagrams.
    void HandlePacket(const uint8_t* bytes, uint32_t length,
                      uint32_t senderAddress, uint16_t senderPort);

private:
    friend class CoreRecordAccess;

    // ---- record table ----
    // SetRecord, SetTextRecord and RemoveRecord mark the hellos stale when
    // a hello may change.  They take no lock: the constructor calls them
    // before any thread runs, and every other caller holds sendLock (the
    // service-list operations, the command handlers, CoreRecordAccess).
    // FindRecord's pointer is valid until the next change of the table.
    void SetRecord(int32_t type, uint32_t length, const uint8_t* bytes,
                   int32_t visibility);
    void SetTextRecord(int32_t type, const char* text, int32_t visibility);
    void RemoveRecord(int32_t type);
    const NamerRecord* FindRecord(int32_t type) const;
    ByteString GetRecordText(int32_t type) const;

    // ---- announcements (event thread) ----
    void BuildHellos();
    void SendHello(uint32_t address, uint16_t port, uint16_t interfaceIndex,
                   bool shortHello);
    void BootUpProbe(int32_t interfaceIndex);

    // ---- event thread ----
    void EventLoop();
    void HandleEvent(const rt::NamerEvent& event);
    void ScheduleAnnouncements();
    bool ScheduleReply(uint32_t address, uint16_t port, uint16_t interfaceIndex,
                       uint32_t delayMs, bool checkDuplicates);
    void SendDueReplies();

    // ---- receive thread ----
    void ReceiveLoop();
    int32_t SelectInterface(uint32_t senderAddress) const;
    // The status a support query is answered with, as the command's row
    // says: 0, 2, the host's answer, or 8 for a boot-up-only command the
    // host serves.
    int32_t CheckCommandSupport(int32_t command);

    // ---- send path (any thread) ----
    // Appends the device's record 33 to `list` unless it holds one already,
    // and sends the response to address:port, or to everyone on port 1069
    // when that fails; a level-3 line when both fail.
    void SendResponse(int32_t command, uint8_t flags, int32_t status,
                      RecordList& list, uint32_t address, uint16_t port);
    void SendEmptyResponse(int32_t command, uint8_t flags, int32_t status,
                           uint32_t address, uint16_t port);

    // ---- command table and handlers, the rows' last column (receive
    // thread) ----
    // The row of `command` (the user-command row from 64 on), or null.
    static const CommandRule* FindCommandRule(int32_t command);
    bool IsServed(const CommandRule* rule, int32_t status) const;
    void HandlePing(const CommandRequest& request);
    void HandleQuery(const CommandRequest& request);
    void HandleNetworkSettings(const CommandRequest& request);
    void HandleHostStatus(const CommandRequest& request);
    void HandleHostAction(const CommandRequest& request);
    void HandleBootAction(const CommandRequest& request);
    void HandleUserCommand(const CommandRequest& request);
    void HandleGetRecords(const CommandRequest& request);
    int32_t VerifyCredentials(const RecordList& request);

    NamerCore(const NamerCore&);
    NamerCore& operator=(const NamerCore&);

    // Sleeps `ms` on the event thread, cut short when the core stops; true
    // while the core is still running.  Keeps a stop from waiting out a
    // boot-up probe.
    bool PauseWhileRunning(uint32_t ms);

    TransportBase& transport;
    NetworkInterfaceBase** interfaces;
    int32_t interfaceCount;
    HostBase& callbacks;
    uint64_t deviceMac;
    HelloCache hellos;
    std::atomic<bool> running;
    std::atomic<bool> started;
    uint8_t receiveBuffer[ReceiveBufferSize];
    rt::Thread* receiveThread;
    rt::Thread* eventThread;
    rt::EventQueue events;
    rt::Event bootDoneEvent;  // set when bootComplete is set or the core halts
    std::atomic<bool> bootComplete;
    rt::Event stopWake;  // set by the destruction: ends a pause at once
    // The one lock of the core.  Held around every send through the
    // transport, so that datagrams of the two threads never interleave;
    // around the rebuild of the hello caches; around every read or change
    // of `records` once the threads run; and around every setName or
    // getName of an interface after Start.  Whoever holds it calls nothing
    // but the transport's send and the interfaces' getters and setName
    // meanwhile: it never posts an event, waits or takes another lock.
    rt::Mutex sendLock;
    RecordTable records;  // guarded by sendLock once threads run
    std::atomic<bool> bootProbeActive;
    int32_t logThreshold;
    ReplySlots replySlots;  // the event thread's alone
};

#endif
