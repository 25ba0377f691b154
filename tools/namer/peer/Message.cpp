// Message: conversion between the tool's datagram view and the codec.
#include "tools/namer/peer/Message.h"

#include <limits>

#include "namer/util/RecordList.h"
#include "namer/wire/Packet.h"
#include "namer/wire/Protocol.h"
#include "tools/namer/peer/RecordValues.h"

namespace peer {

const WireRecord* Message::Find(uint8_t type) const {
    for (const WireRecord& record : records)
        if (record.type == type) return &record;
    return nullptr;
}

std::optional<uint64_t> Message::Mac() const {
    for (const WireRecord& record : records) {
        if (record.type != Record::HardwareAddress) continue;
        // Type-33 records whose value does not decode as a hardware address are skipped, and the
        // first one that does decode is taken.
        if (std::optional<uint64_t> mac = DecodeHwAddress(record.value))
            return mac;
    }
    return std::nullopt;
}

bool Message::IsResponse() const { return (flags & FlagResponse) != 0; }

Bytes EncodeRequest(uint32_t command, uint8_t flags,
                    const std::vector<WireRecord>& records) {
    RecordList list;
    for (const WireRecord& record : records) {
        // A value too long for a 32-bit length, or an append the list refuses, gives the empty
        // vector that callers treat as failure.
        if (record.value.size() > std::numeric_limits<uint32_t>::max())
            return {};
        if (list.Append(
                NamerRecord(record.type, record.value.data(),
                            static_cast<uint32_t>(record.value.size()))) < 0)
            return {};
    }
    // Status is 0 because the datagram is a request.
    OwningPtr<ByteArray> packet = BuildPacket(command, flags, 0, list);
    if (!packet.Get()) return {};
    const uint8_t* begin = packet->Items();
    // The built bytes are copied into a vector the caller owns.
    return Bytes(begin, begin + packet->Count());
}

std::optional<Message> DecodeMessage(const uint8_t* bytes, size_t length) {
    // The codec takes 32-bit lengths, so longer input is refused rather than cut short.
    if (length > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    PacketHeader header;
    if (ReadHeader(bytes, static_cast<uint32_t>(length), header) != HeaderOk)
        return std::nullopt;
    Message message;
    message.flags = header.flags;
    message.command = header.command;
    message.status = header.status;
    // Each record's value is copied into the Message, so the Message does not depend on `bytes`
    // once this returns.
    const RecordList list =
        ParseRecords(bytes + header.payloadOffset, header.payloadLength);
    message.records.reserve(list.Count());
    for (uint32_t i = 0; i < list.Count(); ++i) {
        const NamerRecord& record = list[i];
        WireRecord copy;
        copy.type = static_cast<uint8_t>(record.Type());
        // An empty value leaves the vector empty without reading Data().
        if (record.Length() > 0)
            copy.value.assign(record.Data(), record.Data() + record.Length());
        message.records.push_back(std::move(copy));
    }
    return message;
}

}  // namespace peer
