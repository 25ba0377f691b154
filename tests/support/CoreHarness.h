// CoreHarness: a NamerCore wired to a fake transport, fake interfaces and a
// fake host, for tests that drive the protocol engine through the core's
// public face.  The core is built but not started; Start() and
// StartInBootUp() start it for real, its threads running against the fakes,
// and hold those threads deterministically through the fakes:
//
// - The transport seeds the library's generator when it is opened, with a
//   seed whose first draw is 0: interface 0's boot-up probe sends at once.
//   Start() seeds it again after each refused probe send, so that the next
//   probe sends at once too, and the first announcement round is due at
//   once.
// - Start() has the transport refuse each interface's first probe send, so
//   every probe ends at once and boot-up completes; the event thread is then
//   held where it reads interface 0's netmask to schedule the announcements,
//   before anything is scheduled.  From then on every datagram sent and
//   every log line comes from the test's own calls; events that these post
//   wait in the queue until ReleaseEventThread() or the core's stop.
// - StartInBootUp() lets interface 0's probe send and returns once its
//   first datagram is out: the probe then runs (and `bootProbeActive` stays
//   true) until its third datagram and the 500 ms pause after it, at least
//   1.5 s.  InBootUp() tells whether that third datagram is still to come.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "namer/NamerCore.h"
#include "namer/RecordTable.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeNetworkInterface.h"
#include "tests/support/FakeTransport.h"
#include "win32/Random.h"

struct DeviceTexts {
    std::string text37 = "T37";
    std::string text40 = "Device forty";
    std::string text39 = "Text 39";
    std::string text38 = "T38";
};

// The table that a harness core holds after Build() with the defaults:
// record 32 (type 5, subtype 7), then the texts 37, 40, 39 and 38, all of
// visibility 0; for tests of the parts that work on a table alone.
inline RecordTable HarnessTable() {
    RecordTable table;
    const uint8_t type[] = {5, 7};
    table.Set(32, sizeof type, type, 0);
    const DeviceTexts t;
    for (const auto& text :
         {std::make_pair(37, t.text37), std::make_pair(40, t.text40),
          std::make_pair(39, t.text39), std::make_pair(38, t.text38)})
        table.Set(text.first, static_cast<uint32_t>(text.second.size()),
                  reinterpret_cast<const uint8_t*>(text.second.data()), 0);
    return table;
}

// A seed whose first draw of the library's generator is 0 for any range up
// to 1000 (a wait of 0 ms for a probe, a reply or an announcement round).
inline uint32_t SeedForAZeroFirstDraw() {
    static const uint32_t seed = [] {
        uint32_t s = 1;
        for (;; ++s) {
            rt::SeedRandom(s);
            if (rt::Random(1000) == 0) return s;
        }
    }();
    return seed;
}

// Command 3 without the response flag: the device's own probe, not an
// answer about command 3.
inline bool IsBootUpProbe(const SentDatagram& d) {
    return d.bytes.size() > 6 && d.bytes[5] == 0 && d.bytes[6] == 3;
}

class CoreHarness {
public:
    FakeTransport transport;
    FakeHost host;
    std::vector<std::unique_ptr<FakeNetworkInterface>> interfaces;
    std::unique_ptr<NamerCore> core;

    // Builds `count` interfaces (192.168.1.20/24, 10.0.<i>.20/16, ...); a
    // test may edit them before calling Build().
    explicit CoreHarness(int count = 1) {
        for (int i = 0; i < count; ++i) {
            auto n = std::make_unique<FakeNetworkInterface>();
            n->name = "eth" + std::to_string(i);
            if (i > 0) {
                n->address = 0x0A000014u | (static_cast<uint32_t>(i) << 8);
                n->netmask = 0xFFFF0000u;
                n->gateway = 0;
            }
            interfaces.push_back(std::move(n));
        }
    }
    ~CoreHarness() {
        ReleaseEventThread();
        core.reset();
    }

    NamerCore& Build(uint8_t type = 5, uint8_t subtype = 7,
                     const DeviceTexts& texts = DeviceTexts()) {
        std::vector<NetworkInterfaceBase*> list;
        for (auto& n : interfaces) list.push_back(n.get());
        core = std::make_unique<NamerCore>(
            transport, list.data(), static_cast<int32_t>(list.size()), host,
            type, subtype, texts.text37.c_str(), texts.text40.c_str(),
            texts.text39.c_str(), texts.text38.c_str());
        return *core;
    }

    // Started, boot-up over, event thread held (see the top of the file).
    // The transport's records of sent and refused datagrams start empty;
    // BootRefusals() tells how many probe sends it refused.  False when the
    // core did not start or boot-up did not complete.
    bool Start() {
        const int count = static_cast<int>(interfaces.size());
        {
            std::lock_guard<std::mutex> lock(gateMutex);
            probeRefusalsLeft = count;
        }
        transport.onOpen = [] { rt::SeedRandom(SeedForAZeroFirstDraw()); };
        transport.onRefused = [this] { ProbeRefused(); };
        interfaces[0]->onGetNetmask = [this] { HoldIfEventThread(); };
        transport.RefuseSends(count);
        if (core->Start() != 1 || core->WaitForBootupComplete() != 0)
            return false;
        bootRefusals = transport.Refused();
        transport.ClearSent();
        transport.ClearRefused();
        return true;
    }

    // Started, interface 0's boot-up probe under way (see the top).  False
    // when the core did not start or the probe sent nothing.
    bool StartInBootUp() {
        transport.onOpen = [] { rt::SeedRandom(SeedForAZeroFirstDraw()); };
        return core->Start() == 1 &&
               transport.WaitForSent(1, std::chrono::seconds(10), IsBootUpProbe)
                       .size() == 1;
    }
    // Whether interface 0's probe is certainly still running: its third
    // datagram has not been sent yet.
    bool InBootUp() const {
        return transport
                   .WaitForSent(3, std::chrono::milliseconds(0), IsBootUpProbe)
                   .size() < 3;
    }

    // Lets the event thread held by Start() go on: it schedules the
    // announcement rounds (the first due at once) and serves the queue.
    void ReleaseEventThread() {
        std::lock_guard<std::mutex> lock(gateMutex);
        released = true;
        gateOpened.notify_all();
    }

    // What the core sent apart from boot-up probes: after Start(), and
    // within the probe's window after StartInBootUp(), all that the test's
    // own calls caused.
    std::vector<SentDatagram> Answers() const {
        std::vector<SentDatagram> out;
        for (const auto& d : transport.Sent())
            if (!IsBootUpProbe(d)) out.push_back(d);
        return out;
    }

    int BootRefusals() const { return bootRefusals; }
    uint64_t Mac() const { return interfaces[0]->mac; }

private:
    // On the event thread, after a probe's refused send: the next probe
    // (or the first announcement round) draws 0 again; after the last
    // probe, the event thread is the one to hold.
    void ProbeRefused() {
        std::lock_guard<std::mutex> lock(gateMutex);
        if (probeRefusalsLeft == 0) return;
        rt::SeedRandom(SeedForAZeroFirstDraw());
        if (--probeRefusalsLeft == 0) heldThread = std::this_thread::get_id();
    }
    // Holds the event thread until the test releases it or the core stops
    // (the stop closes the transport and then waits for the thread).
    void HoldIfEventThread() {
        std::unique_lock<std::mutex> lock(gateMutex);
        if (heldThread != std::this_thread::get_id()) return;
        while (!released && transport.Closes() == 0)
            gateOpened.wait_for(lock, std::chrono::milliseconds(5));
    }

    std::mutex gateMutex;
    std::condition_variable gateOpened;
    int probeRefusalsLeft = 0;
    std::thread::id heldThread;
    bool released = false;
    int bootRefusals = 0;
};
