// PacketView: a small reader of its own for the datagrams the core sends,
// so that engine tests check the engine's output without leaning on the
// library's decoder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/support/Datagram.h"

struct PacketView {
    bool valid = false;  // magic, version and every length consistent
    uint8_t flags = 0;
    uint32_t command = 0;
    uint32_t status = 0;
    std::vector<testwire::Rec> records;

    std::vector<int> Types() const {
        std::vector<int> types;
        for (const auto& r : records) types.push_back(r.type);
        return types;
    }
    // The first record of `type`, or null.
    const testwire::Rec* Find(uint8_t type) const {
        for (const auto& r : records)
            if (r.type == type) return &r;
        return nullptr;
    }
};

namespace packetview {

// Reads a varint of at most five bytes at bytes[pos]; false when the
// bytes end first.
inline bool Varint(const testwire::Bytes& bytes, size_t& pos, uint32_t& v) {
    v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (pos >= bytes.size()) return false;
        const uint8_t b = bytes[pos++];
        v |= static_cast<uint32_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return true;
    }
    return true;
}

}  // namespace packetview

inline PacketView ReadPacket(const testwire::Bytes& bytes) {
    PacketView view;
    const testwire::Bytes prefix = {'Z', 'Y', 'L', 'R', 4};
    if (bytes.size() < 6 ||
        !std::equal(prefix.begin(), prefix.end(), bytes.begin()))
        return view;
    view.flags = bytes[5];
    size_t pos = 6;
    uint32_t payloadLength = 0;
    if (!packetview::Varint(bytes, pos, view.command) ||
        !packetview::Varint(bytes, pos, view.status) ||
        !packetview::Varint(bytes, pos, payloadLength) ||
        bytes.size() - pos != payloadLength)
        return view;
    while (pos < bytes.size()) {
        testwire::Rec r;
        r.type = bytes[pos++];
        uint32_t length = 0;
        if (!packetview::Varint(bytes, pos, length) ||
            bytes.size() - pos < length)
            return view;
        r.value.assign(bytes.begin() + static_cast<long>(pos),
                       bytes.begin() + static_cast<long>(pos + length));
        pos += length;
        view.records.push_back(r);
    }
    view.valid = true;
    return view;
}
