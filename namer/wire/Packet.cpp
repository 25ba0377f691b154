// Packet: building datagrams and writing and parsing records.
#include "namer/wire/Packet.h"

#include <string.h>

#include <new>
#include <utility>

#include "namer/wire/FieldCodec.h"

uint64_t RecordSize(const NamerRecord& record) {
    return 1u + VarintSize(record.Length()) + static_cast<uint64_t>(record.Length());
}

void WriteRecord(const NamerRecord& record, uint8_t* buf, uint32_t& pos) {
    buf[pos++] = static_cast<uint8_t>(record.Type());
    WriteVarint(record.Length(), buf, pos);
    if (record.Length() > 0) {
        memcpy(buf + pos, record.Data(), record.Length());
        pos += record.Length();
    }
}

OwningPtr<ByteArray> BuildPacket(uint32_t command, uint8_t flags, uint32_t status,
                                 const RecordList& records) {
    uint64_t payloadSize = 0;
    for (uint32_t i = 0; i < records.Count(); ++i) {
        payloadSize += RecordSize(records[i]);
        if (payloadSize > UINT32_MAX) {
            return OwningPtr<ByteArray>();
        }
    }
    const uint32_t payloadLength = static_cast<uint32_t>(payloadSize);
    const uint64_t packetSize = PacketPrefixSize + VarintSize(command) + VarintSize(status) +
                                VarintSize(payloadLength) + payloadSize;
    if (packetSize > UINT32_MAX) {
        return OwningPtr<ByteArray>();
    }

    OwningPtr<ByteArray> packet(new (std::nothrow) ByteArray());
    if (!packet.Get() || !packet->Allocate(static_cast<uint32_t>(packetSize), true)) {
        return OwningPtr<ByteArray>();
    }
    uint8_t* buf = packet->Items();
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
    return packet;
}

RecordList ParseRecords(const uint8_t* payload, uint32_t payloadLength) {
    RecordList records;
    uint32_t pos = 0;
    while (pos < payloadLength) {
        const uint8_t type = payload[pos++];
        const uint32_t length = ReadVarint(payload, payloadLength, pos);
        if (length > payloadLength - pos) {
            break;
        }
        NamerRecord record(type, payload + pos, length);
        if (record.Length() != length || records.Append(std::move(record)) < 0) {
            break;
        }
        pos += length;
    }
    return records;
}
