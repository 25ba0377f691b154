// FieldCodec: varint, u32, string and hardware address writers and readers.
#include "namer/wire/FieldCodec.h"

#include <string.h>

namespace {

// Each varint byte carries seven value bits, so five bytes cover 35 bits, enough for any uint32_t.
const uint32_t VarintGroupBits = 7;
const uint32_t VarintMaxBytes = 5;
const uint8_t VarintMore = 0x80;
const uint8_t VarintGroupMask = 0x7F;

// Bytes left from pos to end; 0 when pos is at or past the end.
uint32_t BytesLeft(uint32_t end, uint32_t pos) {
    return pos < end ? end - pos : 0;
}

}  // namespace

void WriteVarint(uint32_t v, uint8_t* buf, uint32_t& pos) {
    // Emits the low groups first with the continuation bit set. For 300 the first byte is 0xAC (44
    // | 0x80); v then becomes 2, which ends the varint as 0x02.
    while (v > VarintGroupMask) {
        buf[pos++] = static_cast<uint8_t>((v & VarintGroupMask) | VarintMore);
        v >>= VarintGroupBits;
    }
    buf[pos++] = static_cast<uint8_t>(v);
}

uint32_t ReadVarint(const uint8_t* buf, uint32_t end, uint32_t& pos) {
    if (pos >= end) {
        return 0;
    }
    // Works on a copy p so that pos moves only when a whole varint was read or when the input ran
    // out inside it.
    uint32_t p = pos;
    uint32_t result = 0;
    for (uint32_t group = 0; group < VarintMaxBytes; ++group) {
        if (p >= end) {
            pos = end;
            return 0;
        }
        const uint8_t b = buf[p++];
        // The fifth group is shifted by 28, so only its low four bits survive in 32 bits. AC 02
        // reads as 44 + (2 << 7) = 300.
        result |= static_cast<uint32_t>(b & VarintGroupMask)
                  << (VarintGroupBits * group);
        if (b < VarintMore) {
            break;
        }
    }
    pos = p;
    return result;
}

uint32_t VarintSize(uint32_t v) {
    uint32_t size = 1;
    // Counts the same seven-bit groups that WriteVarint emits: 300 needs two bytes and 0xFFFFFFFF
    // needs five.
    while (v > VarintGroupMask) {
        v >>= VarintGroupBits;
        ++size;
    }
    return size;
}

void WriteU16(uint16_t v, uint8_t* buf, uint32_t& pos) {
    buf[pos++] = static_cast<uint8_t>(v);
    buf[pos++] = static_cast<uint8_t>(v >> 8);
}

uint16_t ReadU16(const uint8_t* buf, uint32_t end, uint32_t& pos) {
    if (BytesLeft(end, pos) < U16Size) {
        return 0;
    }
    const uint16_t v = static_cast<uint16_t>(buf[pos] | (buf[pos + 1] << 8));
    pos += U16Size;
    return v;
}

void WriteU32(uint32_t v, uint8_t* buf, uint32_t& pos) {
    for (uint32_t i = 0; i < U32Size; ++i) {
        buf[pos++] = static_cast<uint8_t>(v >> (8 * i));
    }
}

uint32_t ReadU32(const uint8_t* buf, uint32_t end, uint32_t& pos) {
    if (BytesLeft(end, pos) < U32Size) {
        return 0;
    }
    uint32_t v = 0;
    for (uint32_t i = 0; i < U32Size; ++i) {
        v |= static_cast<uint32_t>(buf[pos++]) << (8 * i);
    }
    return v;
}

void WriteString(const char* text, uint8_t* buf, uint32_t& pos) {
    WriteString(reinterpret_cast<const uint8_t*>(text),
                static_cast<uint32_t>(strlen(text)), buf, pos);
}

void WriteString(const uint8_t* bytes, uint32_t n, uint8_t* buf,
                 uint32_t& pos) {
    WriteVarint(n, buf, pos);
    if (n > 0) {
        memcpy(buf + pos, bytes, n);
        pos += n;
    }
}

bool ReadStringPlace(const uint8_t* buf, uint32_t end, uint32_t& pos,
                     uint32_t& at, uint32_t& length) {
    // With pos at or past end this reads 0 and leaves pos as it was. A length varint cut short
    // leaves pos at end and n at 0, which passes below as an empty string at end.
    const uint32_t n = ReadVarint(buf, end, pos);
    at = 0;
    length = 0;
    // Comparing n with end - pos, only after ruling out pos past end, keeps a huge declared length
    // from wrapping pos + n.
    if (pos > end || n > end - pos) {
        pos = end;
        return false;
    }
    at = pos;
    length = n;
    pos += n;
    return true;
}

ByteString ReadString(const uint8_t* buf, uint32_t end, uint32_t& pos) {
    uint32_t at, length;
    if (!ReadStringPlace(buf, end, pos, at, length)) return ByteString();
    return ByteString(buf, at, length);
}

void WriteHwAddress(uint64_t v, uint8_t* buf, uint32_t& pos) {
    // Counts i down so that the most significant of the six low bytes goes first: 0x001122334455
    // gives 00 11 22 33 44 55.
    for (uint32_t i = HardwareAddressSize; i > 0; --i) {
        buf[pos++] = static_cast<uint8_t>(v >> (8 * (i - 1)));
    }
}

uint64_t ReadHwAddress(const uint8_t* buf, uint32_t end, uint32_t& pos) {
    if (BytesLeft(end, pos) < HardwareAddressSize) {
        return 0;
    }
    uint64_t v = 0;
    for (uint32_t i = 0; i < HardwareAddressSize; ++i) {
        // Shifting left before each byte rebuilds the most-significant-first order that
        // WriteHwAddress writes.
        v = (v << 8) | buf[pos++];
    }
    return v;
}
