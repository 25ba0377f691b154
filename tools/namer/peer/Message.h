// Message: one datagram of the name service as the peer tool handles it,
// with its records copied into standard containers, and the two directions
// between it and the bytes on the wire (the project's codec does the
// framing; see namer/wire/Packet.h for the layout).
#ifndef TOOLS_NAMER_PEER_MESSAGE_H
#define TOOLS_NAMER_PEER_MESSAGE_H

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/namer/peer/WireRecord.h"

namespace peer {

struct Message {
    uint8_t flags = 0;
    uint32_t command = 0;
    uint32_t status = 0;
    std::vector<WireRecord> records;

    // The first record of the type, or null; valid while `records` is
    // unchanged.
    const WireRecord* Find(uint8_t type) const;
    // The hardware address of the first type-33 record that holds one.
    std::optional<uint64_t> Mac() const;
    bool IsResponse() const;
};

// The datagram for a request (status 0), or an empty vector when the codec
// could not build it.
Bytes EncodeRequest(uint32_t command, uint8_t flags,
                    const std::vector<WireRecord>& records);

// Reads a received datagram: the receiver's header checks, then the records
// of the payload.  Bytes after the payload are ignored.  Nothing when the
// header is not valid.
std::optional<Message> DecodeMessage(const uint8_t* bytes, size_t length);

}  // namespace peer

#endif
