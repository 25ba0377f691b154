// ValueBytes: builds the value of a record field by field with the
// protocol's own field writers.
#ifndef TOOLS_WIRESHARK_VALUEBYTES_H
#define TOOLS_WIRESHARK_VALUEBYTES_H

#include <cstdint>
#include <string>
#include <vector>

class ValueBytes {
public:
    ValueBytes& Byte(uint8_t b);
    ValueBytes& Varint(uint32_t v);
    // Four bytes, least significant first; also how IPv4 addresses travel.
    ValueBytes& U32(uint32_t v);
    // Two bytes, least significant first (a service's value).
    ValueBytes& U16(uint16_t v);
    // The text's bytes alone, without a length.
    ValueBytes& Text(const std::string& text);
    // Varint length, then the text's bytes.
    ValueBytes& String(const std::string& text);
    // Six bytes, most significant first.
    ValueBytes& HwAddress(uint64_t v);
    // Record values and entries through namer/wire/RecordValues.h.
    ValueBytes& Settings(bool automatic, uint32_t netmask, uint32_t gateway,
                         uint32_t extra, const std::string& text);
    ValueBytes& Service(const std::string& name, uint16_t value);
    ValueBytes& KnownDevice(uint32_t address, const std::string& name);

    const std::vector<uint8_t>& Bytes() const { return bytes; }

private:
    std::vector<uint8_t> bytes;

    // Makes room for `n` more bytes and returns where they start.
    uint32_t Grow(uint32_t n);
};

#endif
