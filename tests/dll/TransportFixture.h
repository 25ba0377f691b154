// TransportFixture: an open transport with both ports, a recorder on the
// socket trace hook, and the receive helpers the transport tests share.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "tests/dll/UdpPeer.h"
#include "win32/dll/SocketTrace.h"
#include "win32/dll/ZevOrizuDEROvuvir.h"

struct TracedFailure {
    SocketFailure place;
    int errorCode;
    bool operator==(const TracedFailure& other) const {
        return place == other.place && errorCode == other.errorCode;
    }
};

// Collects what the trace hook sees while an instance lives.
class TraceRecorder {
public:
    TraceRecorder() {
        Take();
        SetSocketTraceHook(&Record);
    }
    ~TraceRecorder() { SetSocketTraceHook(nullptr); }

    // Everything traced since the last call.
    static std::vector<TracedFailure> Take() {
        std::lock_guard<std::mutex> lock(mutex());
        std::vector<TracedFailure> taken;
        taken.swap(failures());
        return taken;
    }

private:
    static void Record(SocketFailure place, int errorCode) {
        std::lock_guard<std::mutex> lock(mutex());
        failures().push_back({place, errorCode});
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<TracedFailure>& failures() {
        static std::vector<TracedFailure> f;
        return f;
    }
};

inline int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now() - start)
        .count();
}

// Slack for timings on a loaded two-core machine.
constexpr int64_t SlackMs = 1000;

struct Received {
    Bytes bytes;
    uint32_t address = 0;
    uint16_t port = 0;
};

class TransportFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(transport.open()); }

    // One call of `receive` with the core's 8192-byte buffer; `bytes` holds
    // what it returned.
    Received ReceiveOnce() {
        Received r;
        r.bytes.resize(8192);
        uint32_t n = transport.receive(r.bytes.data(), 8192, r.address, r.port);
        r.bytes.resize(n);
        return r;
    }

    // Calls `receive` until it returns a datagram, for at most a few calls;
    // `bytes` stays empty when none came.
    Received ReceiveNext() {
        for (int call = 0; call < 6; ++call) {
            Received r = ReceiveOnce();
            if (!r.bytes.empty()) return r;
        }
        return Received();
    }

    TraceRecorder trace;
    ZevOrizuDEROvuvir transport{true};
};
