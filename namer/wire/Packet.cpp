// Packet: building datagrams and writing and parsing records.
#include "namer/wire/Packet.h"

#include <string.h>

#include <new>
#include <utility>

#include "namer/wire/FieldCodec.h"
#include "namer/wire/RecordWalker.h"

uint64_t RecordSize(const NamerRecord& record) {
    return RecordSize(record.Length());
}

uint64_t RecordSize(uint32_t valueLength) {
    // The result is widened to 64 bits so that sums over many records cannot wrap. A two-byte
    // value takes 1 + 1 + 2 = 4 bytes.
    return 1u + VarintSize(valueLength) + static_cast<uint64_t>(valueLength);
}

void WriteRecord(const NamerRecord& record, uint8_t* buf, uint32_t& pos) {
    WriteRecord(record.Type(), record.Data(), record.Length(), buf, pos);
}

void WriteRecord(int32_t type, const uint8_t* value, uint32_t length,
                 uint8_t* buf, uint32_t& pos) {
    buf[pos++] = static_cast<uint8_t>(type);
    WriteVarint(length, buf, pos);
    if (length > 0) {
        memcpy(buf + pos, value, length);
        pos += length;
    }
}

OwningPtr<ByteArray> BuildPacket(uint32_t command, uint8_t flags,
                                 uint32_t status, const RecordList& records) {
    // A failed allocation and a failed write both return an empty OwningPtr rather than a partly
    // written array.
    OwningPtr<ByteArray> packet(new (std::nothrow) ByteArray());
    if (!packet.Get() ||
        !WritePacket(*packet, command, flags, status, records, 0, 0)) {
        return OwningPtr<ByteArray>();
    }
    return packet;
}

bool WritePacket(ByteArray& packet, uint32_t command, uint8_t flags,
                 uint32_t status, const RecordList& records,
                 const uint8_t* trailer, uint32_t trailerLength) {
    // Checking the running total after each record keeps it at most UINT32_MAX plus one record,
    // well inside 64 bits. It also rejects a payload too long for its 32-bit length varint.
    uint64_t payloadSize = trailerLength;
    for (uint32_t i = 0; i < records.Count(); ++i) {
        payloadSize += RecordSize(records[i]);
        if (payloadSize > UINT32_MAX) {
            return false;
        }
    }
    const uint32_t payloadLength = static_cast<uint32_t>(payloadSize);
    // Every field is sized up front so that one Allocate gives the exact length. For the example
    // in Packet.h this is 6 + 1 + 1 + 1 + 4 = 13 bytes.
    const uint64_t packetSize = PacketPrefixSize + VarintSize(command) +
                                VarintSize(status) + VarintSize(payloadLength) +
                                payloadSize;
    // Allocate leaves the contents unspecified. The writes below still cover every byte of the
    // computed size.
    if (packetSize > UINT32_MAX ||
        !packet.Allocate(static_cast<uint32_t>(packetSize), true)) {
        return false;
    }
    uint8_t* buf = packet.Items();
    uint32_t pos = 0;
    WriteU32(PacketMagic, buf, pos);
    buf[pos++] = PacketVersion;
    buf[pos++] = flags;
    WriteVarint(command, buf, pos);
    WriteVarint(status, buf, pos);
    WriteVarint(payloadLength, buf, pos);
    for (uint32_t i = 0; i < records.Count(); ++i) {
        WriteRecord(records[i], buf, pos);
    }
    if (trailerLength > 0) {
        memcpy(buf + pos, trailer, trailerLength);
    }
    return true;
}

// Two passes: the first counts the records so that the list is sized once;
// growing it record by record would copy the whole list at every step,
// which a datagram of thousands of tiny records turns into seconds of work.
RecordList ParseRecords(const uint8_t* payload, uint32_t payloadLength) {
    RecordList records;
    RecordPlace place;
    uint32_t count = 0;
    // The counting walk stops at the first record that is not complete, so count covers only the
    // leading complete records.
    RecordWalker counting(payload, payloadLength);
    while (counting.Next(place) && place.complete) ++count;
    if (count == 0 || !records.Resize(count, true)) return records;

    uint32_t parsed = 0;
    RecordWalker walk(payload, payloadLength);
    // The parsed < count test keeps the indices inside the sized list even if the second walk went
    // further than the first.
    while (parsed < count && walk.Next(place) && place.complete) {
        NamerRecord record(place.type, payload + place.valueAt, place.length);
        if (record.Length() != place.length) break;  // memory ran out
        records[parsed++] = std::move(record);
    }
    // Drops the slots left default-constructed when the second walk ended early.
    if (parsed < count) records.Resize(parsed, false);
    return records;
}
