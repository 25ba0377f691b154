// Datagram: a small, independent encoder for test datagrams, so that tests
// of the library's decoder do not lean on the library's own encoder.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace testwire {

using Bytes = std::vector<uint8_t>;

struct Rec {
    uint8_t type;
    Bytes value;
};

inline Bytes Varint(uint32_t v) {
    Bytes out;
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
    return out;
}

inline void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// "5A 59 4c52" -> bytes; spaces are ignored.
inline Bytes Hex(const std::string& text) {
    Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ' && c != '\n') digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<uint8_t>(
            std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes U32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
}

// Varint length, then the bytes.
inline Bytes Str(const std::string& s) {
    Bytes out = Varint(static_cast<uint32_t>(s.size()));
    Append(out, Text(s));
    return out;
}

inline Bytes Mac(uint64_t mac) {
    Bytes out;
    for (int shift = 40; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(mac >> shift));
    return out;
}

inline Bytes Payload(const std::vector<Rec>& records) {
    Bytes out;
    for (const auto& r : records) {
        out.push_back(r.type);
        Append(out, Varint(static_cast<uint32_t>(r.value.size())));
        Append(out, r.value);
    }
    return out;
}

// "ZYLR", version 4, flags, command, status, payload length, payload.
inline Bytes Datagram(uint32_t command, uint8_t flags,
                      const std::vector<Rec>& records, uint32_t status = 0) {
    Bytes out = {'Z', 'Y', 'L', 'R', 4, flags};
    Append(out, Varint(command));
    Append(out, Varint(status));
    Bytes payload = Payload(records);
    Append(out, Varint(static_cast<uint32_t>(payload.size())));
    Append(out, payload);
    return out;
}

}  // namespace testwire
