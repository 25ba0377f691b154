// PacketHeader: the receiver's checks of an incoming datagram's header.
#include <string.h>

#include "namer/wire/FieldCodec.h"
#include "namer/wire/Packet.h"

namespace {
const uint8_t MagicBytes[4] = {'Z', 'Y', 'L', 'R'};
const uint32_t VersionOffset = 4;
const uint32_t FlagsOffset = 5;
}  // namespace

HeaderResult ReadHeader(const uint8_t* bytes, uint32_t length,
                        PacketHeader& out) {
    // With at least eight bytes, the six prefix bytes can be read directly below without bounds
    // checks.
    if (length < PacketMinimumSize) {
        return HeaderTooShort;
    }
    if (memcmp(bytes, MagicBytes, sizeof MagicBytes) != 0) {
        return HeaderBadMagic;
    }
    if (bytes[VersionOffset] != PacketVersion) {
        return HeaderBadVersion;
    }
    PacketHeader header;
    header.flags = bytes[FlagsOffset];
    uint32_t pos = PacketPrefixSize;
    // ReadVarint never moves pos past length, so length - pos below cannot wrap. A varint cut
    // short reads as 0.
    header.command = ReadVarint(bytes, length, pos);
    header.status = ReadVarint(bytes, length, pos);
    header.payloadLength = ReadVarint(bytes, length, pos);
    if (header.payloadLength > length - pos) {
        return HeaderInconsistentLength;
    }
    header.payloadOffset = pos;
    // out is written only here, so every failing result leaves the caller's header as it was.
    out = header;
    return HeaderOk;
}
