// FieldCodec: the field encodings inside the packet header and the record
// values, each with its writer and its bounded reader.
//
//   +------------------+---------------------------------------+-------------+
//   | encoding         | bytes on the wire                     | in memory   |
//   +------------------+---------------------------------------+-------------+
//   | varint           | 1 to 5 bytes, 7 value bits each, low  | uint32_t    |
//   |                  | group first; 0x80 set in every byte   |             |
//   |                  | but the last                          |             |
//   |                  |   0 -> 00        127 -> 7F            |             |
//   |                  |   128 -> 80 01   300 -> AC 02         |             |
//   |                  |   0xFFFFFFFF -> FF FF FF FF 0F        |             |
//   | u16              | 2 bytes, least significant first      | uint16_t    |
//   |                  |   0x0102 -> 02 01                     |             |
//   | u32              | 4 bytes, least significant first      | uint32_t    |
//   |                  |   0x01020304 -> 04 03 02 01           |             |
//   | string           | varint byte count n, then n bytes,    | ByteString  |
//   |                  | no terminator   "abc" -> 03 61 62 63  | when read   |
//   | hardware address | 6 bytes, most significant first       | uint64_t,   |
//   |                  |   0x001122334455 -> 00 11 22 33 44 55 | low 48 bits |
//   +------------------+---------------------------------------+-------------+
//
//   varint size:  below 0x80: 1 | below 0x4000: 2 | below 0x200000: 3 |
//                 below 0x10000000: 4 | otherwise: 5
//
// Writers put their bytes at buf[pos] and advance pos; they do not check
// room (callers size the buffer exactly).  Readers never read at or past
// `end`, and signal exhausted input only through their value (0 or an empty
// string), which callers that care tell from an encoded zero by comparing
// pos with end.  A position already past the end reads as exhausted.  All
// functions are reentrant.
#ifndef NAMER_WIRE_FIELDCODEC_H
#define NAMER_WIRE_FIELDCODEC_H

#include <stdint.h>

#include "namer/util/ByteString.h"

// Bytes of the fixed-size encodings.
const uint32_t U16Size = 2;
const uint32_t U32Size = 4;
const uint32_t HardwareAddressSize = 6;

void WriteVarint(uint32_t v, uint8_t* buf, uint32_t& pos);

// No byte left: 0, pos unchanged.  Bytes end inside the varint: 0, pos at
// end.  A fifth byte that still has 0x80 set ends the varint all the same
// (only its low four bits count); the next field starts after it.
uint32_t ReadVarint(const uint8_t* buf, uint32_t end, uint32_t& pos);

// Number of bytes WriteVarint writes for v (1 to 5).
uint32_t VarintSize(uint32_t v);

void WriteU16(uint16_t v, uint8_t* buf, uint32_t& pos);

// Fewer than 2 bytes left: 0, pos unchanged.
uint16_t ReadU16(const uint8_t* buf, uint32_t end, uint32_t& pos);

void WriteU32(uint32_t v, uint8_t* buf, uint32_t& pos);

// Fewer than 4 bytes left: 0, pos unchanged.
uint32_t ReadU32(const uint8_t* buf, uint32_t end, uint32_t& pos);

// Writes the text without its terminator.
void WriteString(const char* text, uint8_t* buf, uint32_t& pos);
void WriteString(const uint8_t* bytes, uint32_t n, uint8_t* buf, uint32_t& pos);

// A declared length beyond the bytes left, or a length varint cut short:
// an empty string, pos at end.
ByteString ReadString(const uint8_t* buf, uint32_t end, uint32_t& pos);

// ReadString without the copy: the string's bytes are buf[at] to
// buf[at + length - 1].  False, with at and length 0, where ReadString
// gives "" because the string is cut short.
bool ReadStringPlace(const uint8_t* buf, uint32_t end, uint32_t& pos,
                     uint32_t& at, uint32_t& length);

// Bits 48 to 63 of v are ignored.
void WriteHwAddress(uint64_t v, uint8_t* buf, uint32_t& pos);

// Fewer than 6 bytes left: 0, pos unchanged.
uint64_t ReadHwAddress(const uint8_t* buf, uint32_t end, uint32_t& pos);

#endif
