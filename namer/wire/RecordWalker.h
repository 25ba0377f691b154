// RecordWalker: the walk over the records of a payload (see Packet.h for
// the record layout, Walker.h for the walk), and the addressing check built
// on it.  Header only: both run per record of every datagram.
//
// Every step reads a type byte and a length varint and moves past the
// value.  A record whose declared length runs past the payload is still
// handed out once, marked incomplete, and ends the walk: its length is
// compared with the bytes left, never added to the position first, so a
// length near 2^32 cannot wrap the position.  A payload that ends right
// after a type byte or inside a length varint yields that type with
// length 0.  Reentrant; allocates nothing.
#ifndef NAMER_WIRE_RECORDWALKER_H
#define NAMER_WIRE_RECORDWALKER_H

#include <stdint.h>

#include "namer/wire/FieldCodec.h"
#include "namer/wire/Protocol.h"
#include "namer/wire/Walker.h"

// One record as the walk meets it; the value is payload[valueAt] onwards.
struct RecordPlace {
    uint8_t type;
    uint32_t valueAt;
    uint32_t length;  // as declared
    bool complete;    // the declared length fits in the payload
};

// One step: the record at pos; an incomplete one leaves pos at end.
// Inline, since the parser and the addressing check run it per record.
inline bool ReadRecordPlace(const uint8_t* payload, uint32_t end, uint32_t& pos,
                            RecordPlace& place) {
    place.type = payload[pos++];
    place.length = ReadVarint(payload, end, pos);
    place.valueAt = pos;
    place.complete = place.length <= end - pos;
    pos = place.complete ? pos + place.length : end;
    return true;
}

// Next() gives every record, the incomplete last one included.
typedef Walker<RecordPlace, ReadRecordPlace> RecordWalker;

// Whether a record 33 of the payload names `hardwareAddress`.  The six
// bytes after a type-33 length field are compared whatever that length
// says (read as 0 when fewer than six are left), and an incomplete record
// is still compared before the walk ends.
// Inline: every datagram the device receives is checked with it.
inline bool PayloadNamesDevice(const uint8_t* payload, uint32_t payloadLength,
                               uint64_t hardwareAddress) {
    RecordWalker walk(payload, payloadLength);
    RecordPlace place;
    while (walk.Next(place)) {
        if (place.type != Record::HardwareAddress) continue;
        uint32_t at = place.valueAt;
        if (ReadHwAddress(payload, payloadLength, at) == hardwareAddress)
            return true;
    }
    return false;
}

#endif
