// Shared pieces of the command tests: the peer and device constants, the
// delivery of one datagram to a harness core, and readable renderings of
// what the core sent.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/CoreHarness.h"
#include "tests/support/Datagram.h"

namespace cmdtest {

using testwire::Bytes;
using testwire::Hex;

const uint64_t DeviceMac = 0x001122334455ULL;  // the fake interface's MAC
const uint32_t Peer = 0xC0A80132;              // 192.168.1.50, on interface 0
const uint16_t PeerPort = 5000;
const uint32_t Everyone = 0xFFFFFFFF;  // 255.255.255.255
const uint16_t NamerPortNumber = 1069;

// This device's hardware-address record: 21 06 00 11 22 33 44 55.
inline testwire::Rec OwnAddress() { return {33, testwire::Mac(DeviceMac)}; }

inline void Deliver(CoreHarness& h, const Bytes& datagram, uint32_t from = Peer,
                    uint16_t port = PeerPort) {
    h.core->HandlePacket(datagram.data(),
                         static_cast<uint32_t>(datagram.size()), from, port);
}

inline std::string ToHex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char two[4];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X ", b);
        out += two;
    }
    return out;
}

// "bytes -> address:port" for each datagram, so a mismatch shows all of it.
inline std::vector<std::string> Render(const std::vector<SentDatagram>& sent) {
    std::vector<std::string> out;
    for (const auto& d : sent) {
        char target[32];
        std::snprintf(target, sizeof target, "-> %08X:%u", d.address,
                      static_cast<unsigned>(d.port));
        out.push_back(ToHex(d.bytes) + target);
    }
    return out;
}

struct Expected {
    Bytes bytes;
    uint32_t address = Peer;
    uint16_t port = PeerPort;
};

inline std::vector<std::string> Render(const std::vector<Expected>& expected) {
    std::vector<SentDatagram> sent;
    for (const auto& e : expected) sent.push_back({e.bytes, e.address, e.port});
    return Render(sent);
}

// An empty response of the device: flags, command and status as given, and
// the device's own record 33 as the whole payload (an independent encoding,
// not the library's).
inline Bytes EmptyReply(uint32_t command, uint32_t status,
                        uint8_t flags = 0x80) {
    return testwire::Datagram(command, flags, {OwnAddress()}, status);
}

}  // namespace cmdtest
