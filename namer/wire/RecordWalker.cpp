// RecordWalker: stepping over the records of a payload.
#include "namer/wire/RecordWalker.h"

#include "namer/wire/FieldCodec.h"
#include "namer/wire/Protocol.h"

bool ReadRecordPlace(const uint8_t* payload, uint32_t end, uint32_t& pos,
                     RecordPlace& place) {
    place.type = payload[pos++];
    place.length = ReadVarint(payload, end, pos);
    place.valueAt = pos;
    // With pos 10, end 16 and a declared length of 8, only 6 bytes are left, so the record is
    // marked incomplete and pos jumps to 16, after which the next Next() call ends the walk.
    place.complete = place.length <= end - pos;
    pos = place.complete ? pos + place.length : end;
    return true;
}

bool PayloadNamesDevice(const uint8_t* payload, uint32_t payloadLength,
                        uint64_t hardwareAddress) {
    RecordWalker walk(payload, payloadLength);
    RecordPlace place;
    while (walk.Next(place)) {
        if (place.type != Record::HardwareAddress) continue;
        // This is a copy, so ReadHwAddress moving it leaves the walk alone; the walk has already
        // stepped by the declared length.
        uint32_t at = place.valueAt;
        if (ReadHwAddress(payload, payloadLength, at) == hardwareAddress)
            return true;
    }
    return false;
}
