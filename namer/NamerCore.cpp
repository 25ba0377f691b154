// NamerCore lifecycle: construction, start, the boot-up wait, the stop and
// the destruction.
#include "namer/NamerCore.h"

#include <string.h>

#include <new>

#include "namer/wire/Protocol.h"
#include "namer/wire/RecordValues.h"
#include "win32/Random.h"
#include "win32/Time.h"

namespace {

const uint32_t ThreadStopWaitMs = 2000;
const int32_t DefaultLogThreshold = 2;

// Waits for a thread that was asked to stop: first the bounded wait, then,
// if the body is still running (inside a host callback, say), without end,
// because releasing the objects it uses would crash it.
void StopThread(rt::Thread*& thread) {
    if (!thread) return;
    if (!thread->Join(ThreadStopWaitMs)) thread->Join(rt::Thread::WaitForever);
    delete thread;
    thread = 0;
}

// The core whose thread this is, on the receive and event threads; null on
// every other thread.
thread_local const NamerCore* coreOfThisThread = 0;

// Runs one of the core's loops after marking the thread as the core's own.
class CoreThreadBody : public rt::ThreadBody {
public:
    CoreThreadBody(NamerCore* core_, void (NamerCore::*loop_)())
        : core(core_), loop(loop_) {}

    void run() override {
        coreOfThisThread = core;
        (core->*loop)();
        finishedEvent.Set();
    }

private:
    NamerCore* core;
    void (NamerCore::*loop)();
};

// A thread running `loop` on `core`, or null when memory ran out.
rt::Thread* NewCoreThread(NamerCore* core, void (NamerCore::*loop)()) {
    rt::ThreadBody* threadBody = new (std::nothrow) CoreThreadBody(core, loop);
    if (!threadBody) return 0;
    rt::Thread* thread = new (std::nothrow) rt::Thread(threadBody);
    if (!thread) delete threadBody;
    return thread;
}

}  // namespace

NamerCore::NamerCore(TransportBase& transport_,
                     NetworkInterfaceBase* const* interfaces_,
                     int32_t interfaceCount_, HostBase& callbacks_,
                     uint8_t deviceType, uint8_t deviceSubtype,
                     const char* text37, const char* text40, const char* text39,
                     const char* text38)
    : transport(transport_),
      interfaces(0),
      interfaceCount(interfaceCount_ > 0 ? interfaceCount_ : 0),
      callbacks(callbacks_),
      deviceMac(0),
      hellos(interfaceCount_ > 0 && interfaces_ ? interfaceCount_ : 0),
      running(false),
      started(false),
      receiveThread(0),
      eventThread(0),
      events(EventQueueCapacity),
      bootComplete(false),
      bootProbeActive(false),
      logThreshold(DefaultLogThreshold) {
    memset(receiveBuffer, 0, sizeof receiveBuffer);
    if (interfaceCount == 0 || !interfaces_) return;

    interfaces = new (std::nothrow) NetworkInterfaceBase*[interfaceCount];
    if (!IsValid()) return;
    for (int32_t i = 0; i < interfaceCount; ++i) interfaces[i] = interfaces_[i];
    deviceMac = interfaces[0]->getMac();

    const uint8_t type[DeviceTypeSize] = {deviceType, deviceSubtype};
    SetRecord(Record::DeviceType, sizeof type, type, 0);
    SetTextRecord(Record::DeviceText37, text37, 0);
    SetTextRecord(Record::DeviceText40, text40, 0);
    SetTextRecord(Record::DeviceText39, text39, 0);
    SetTextRecord(Record::DeviceText38, text38, 0);
}

bool NamerCore::IsValid() const { return interfaces && hellos.IsValid(); }

NamerCore::~NamerCore() {
    if (started) {
        Halt();
        StopThread(receiveThread);
        StopThread(eventThread);
    }
    delete[] interfaces;
}

void NamerCore::Halt() {
    running = false;
    stopWake.Set();
    transport.close();
    events.Post(KindNone, 0, 0, 0);
    bootDoneEvent.Set();
}

bool NamerCore::OnOwnThread() const { return coreOfThisThread == this; }

int32_t NamerCore::Start() {
    // A second start of the same core would run a second pair of threads
    // over the same buffers: the core is started once in its life.
    if (started) return running ? 1 : 0;
    if (!IsValid()) return 0;

    RefreshIdentity();
    // Devices that power up together must not pick the same delays.
    rt::SeedRandom(static_cast<uint32_t>(deviceMac) ^
                   static_cast<uint32_t>(deviceMac >> 32) ^ rt::TickCount());
    if (!transport.open()) {
        // Sockets that did open must not keep the device's ports held.
        transport.close();
        Log(3, "Start - Unable to open the sockets");
        return 0;
    }

    receiveThread = NewCoreThread(this, &NamerCore::ReceiveLoop);
    eventThread = NewCoreThread(this, &NamerCore::EventLoop);
    running = true;
    if (!receiveThread || !eventThread || !receiveThread->Start() ||
        !eventThread->Start()) {
        running = false;
        transport.close();
        StopThread(receiveThread);
        StopThread(eventThread);
        Log(3, "Start - Unable to start the threads");
        return 0;
    }

    // Sends are refused until `started` is set; setting it before the first
    // post means the first boot-up probe can never be lost to that window.
    started = true;
    events.Post(KindBootUp, 0, 0, 0);
    events.Post(KindAnnounce, 0, 0, 0);
    return 1;
}

// The event keeps no state of its own: the flags say whether boot-up has
// completed or the core no longer runs, and every wait checks them before
// it blocks.  A waiter that wakes passes the signal on, so that several
// waiters all return.
int32_t NamerCore::WaitForBootupComplete() {
    const int32_t NotRunning = -1;
    bool waited = false;
    while (!bootComplete) {
        if (!running) {
            if (waited) bootDoneEvent.Set();
            return NotRunning;
        }
        bootDoneEvent.Wait();
        waited = true;
    }
    if (waited) bootDoneEvent.Set();
    return 0;
}

void NamerCore::RefreshIdentity() {
    deviceMac = interfaces[0]->getMac();
    hellos.MarkStale();
    if (!started) return;
    for (int32_t i = 0; i < interfaceCount; ++i)
        events.Post(KindDelayedHello, BroadcastAddress(i), NamerPort,
                    static_cast<uint32_t>(i));
}
