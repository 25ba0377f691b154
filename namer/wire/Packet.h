// Packet: the datagram framing of the name service, and the record list
// that forms its payload.
//
// Datagram (varint, u32: see FieldCodec.h):
//
//   +--------+---------+---------------+----------------------------------+
//   | offset | size    | field         | content                          |
//   +--------+---------+---------------+----------------------------------+
//   | 0      | 4       | magic         | "ZYLR" (5A 59 4C 52)             |
//   | 4      | 1       | version       | 4                                |
//   | 5      | 1       | flags         | flag bits, see Protocol.h        |
//   | 6      | 1 to 5  | command       | varint                           |
//   | ...    | 1 to 5  | status        | varint, 0 in requests and hellos |
//   | ...    | 1 to 5  | payloadLength | varint, bytes of payload         |
//   | ...    | payload | payload       | records back to back, no padding |
//   +--------+---------+---------------+----------------------------------+
//
// Record inside the payload:
//
//   +--------+---------+--------+-------------------------------------+
//   | offset | size    | field  | content                             |
//   +--------+---------+--------+-------------------------------------+
//   | 0      | 1       | type   | low 8 bits of the record's type     |
//   | 1      | 1 to 5  | length | varint, bytes of value              |
//   | ...    | length  | value  | layout depends on the type          |
//   +--------+---------+--------+-------------------------------------+
//
// A record takes 1 + VarintSize(length) + length bytes.  Example: command
// 1, flags 0, status 0 with one record of type 32 holding 01 02 is
//   5A 59 4C 52  04  00  01  00  04  20 02 01 02
// None of these functions locks, logs or keeps state.
#ifndef NAMER_WIRE_PACKET_H
#define NAMER_WIRE_PACKET_H

#include <stdint.h>

#include "namer/util/NamerRecord.h"
#include "namer/util/OwningPtr.h"
#include "namer/util/RecordList.h"
#include "namer/util/SharedArray.h"

// The magic written as a u32: its bytes come out as "ZYLR".
const uint32_t PacketMagic = 0x524C595Au;
const uint8_t PacketVersion = 4;
// Magic, version and flag byte.
const uint32_t PacketPrefixSize = 6;
// Shortest datagram the receiver looks at.
const uint32_t PacketMinimumSize = 8;
// Longest datagram a device takes in, the size of its receive buffer; the
// transport drops a longer one unread.
const uint32_t PacketMaximumSize = 8192;

// One complete datagram in an array of exactly its size, or a null pointer
// when memory ran out or the size does not fit in 32 bits.  Only the low 8
// bits of each record's type go on the wire.  Costs one allocation and one
// pass over the records.
OwningPtr<ByteArray> BuildPacket(uint32_t command, uint8_t flags,
                                 uint32_t status, const RecordList& records);

// The datagram of BuildPacket written into `packet`, which becomes exactly
// its size, with `trailer` (`trailerLength` bytes of records already
// encoded) after the records of the list.  False when memory ran out or
// the size does not fit in 32 bits.  Costs the array's
// allocations (a handle kept by the caller needs two: storage and bytes)
// and one pass over the records.
bool WritePacket(ByteArray& packet, uint32_t command, uint8_t flags,
                 uint32_t status, const RecordList& records,
                 const uint8_t* trailer, uint32_t trailerLength);

// The records of a payload, in payload order, each with its own copy of the
// value and visibility 1.  A payload that ends right after a type byte or
// inside a length varint still yields that type with an empty value.  A
// record whose declared length runs past the payload is dropped and parsing
// stops there.  On exhausted memory the records appended so far.
RecordList ParseRecords(const uint8_t* payload, uint32_t payloadLength);

// Writes one record at buf[pos] and advances pos by its encoded size; the
// caller guarantees room.  The second form takes the type and value bytes
// of a record that is not held in a NamerRecord.
void WriteRecord(const NamerRecord& record, uint8_t* buf, uint32_t& pos);
void WriteRecord(int32_t type, const uint8_t* value, uint32_t length,
                 uint8_t* buf, uint32_t& pos);

// Bytes that WriteRecord writes for a record, and for one whose value is
// `valueLength` bytes: the type byte, the length varint and the value.
uint64_t RecordSize(const NamerRecord& record);
uint64_t RecordSize(uint32_t valueLength);

struct PacketHeader {
    uint8_t flags;
    uint32_t command;
    uint32_t status;
    uint32_t payloadLength;
    uint32_t payloadOffset;  // where the payload starts in the datagram
};

enum HeaderResult {
    HeaderOk,
    HeaderTooShort,
    HeaderBadMagic,
    HeaderBadVersion,
    HeaderInconsistentLength
};

// The receiver's header checks, in order: at least 8 bytes, the magic, the
// version, then the three varints bounded by the datagram (one cut short
// reads as 0), and a payloadLength within the bytes left.  Bytes after the
// payload are allowed.  `out` is filled in completely only for HeaderOk.
// The flag bits are not judged here.
HeaderResult ReadHeader(const uint8_t* bytes, uint32_t length,
                        PacketHeader& out);

#endif
