// WireRecord: bytes and one record as they travel, the common ground of
// the datagram view (Message.h) and the record layouts (RecordValues.h).
#ifndef TOOLS_NAMER_PEER_WIRERECORD_H
#define TOOLS_NAMER_PEER_WIRERECORD_H

#include <cstdint>
#include <vector>

namespace peer {

using Bytes = std::vector<uint8_t>;

struct WireRecord {
    uint8_t type = 0;
    Bytes value;
};

}  // namespace peer

#endif
