// ValueBytes: record values through the protocol's field writers.
#include "tools/wireshark/ValueBytes.h"

#include "namer/wire/FieldCodec.h"
#include "namer/wire/RecordValues.h"

namespace {

// The pointer is valid only while the string lives unchanged; each caller passes it straight to a
// writer.
const uint8_t* BytesOf(const std::string& text) {
    return reinterpret_cast<const uint8_t*>(text.data());
}

}  // namespace

ValueBytes& ValueBytes::Byte(uint8_t b) {
    bytes.push_back(b);
    return *this;
}

ValueBytes& ValueBytes::Varint(uint32_t v) {
    // Grow comes before data(), because resizing may move the buffer; the writer then gets the
    // current address and writes at the returned start.
    uint32_t pos = Grow(VarintSize(v));
    WriteVarint(v, bytes.data(), pos);
    return *this;
}

ValueBytes& ValueBytes::U32(uint32_t v) {
    uint32_t pos = Grow(U32Size);
    WriteU32(v, bytes.data(), pos);
    return *this;
}

ValueBytes& ValueBytes::U16(uint16_t v) {
    uint32_t pos = Grow(U16Size);
    WriteU16(v, bytes.data(), pos);
    return *this;
}

ValueBytes& ValueBytes::Text(const std::string& text) {
    // No length goes before the text, so the text ends only where the record ends.
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
}

ValueBytes& ValueBytes::String(const std::string& text) {
    const uint32_t n = static_cast<uint32_t>(text.size());
    // This makes room for the length varint and the n bytes, so WriteString fills exactly what
    // Grow added.
    uint32_t pos = Grow(VarintSize(n) + n);
    WriteString(reinterpret_cast<const uint8_t*>(text.data()), n, bytes.data(),
                pos);
    return *this;
}

ValueBytes& ValueBytes::HwAddress(uint64_t v) {
    uint32_t pos = Grow(HardwareAddressSize);
    WriteHwAddress(v, bytes.data(), pos);
    return *this;
}

ValueBytes& ValueBytes::Settings(bool automatic, uint32_t netmask,
                                 uint32_t gateway, uint32_t extra,
                                 const std::string& text) {
    // The struct points into text's bytes for the length of this call; its size is taken from the
    // same struct, so the room and the write agree.
    const SettingsValue settings = {
        automatic, netmask,       gateway,
        extra,     BytesOf(text), static_cast<uint32_t>(text.size())};
    uint32_t pos = Grow(SettingsValueSize(settings));
    WriteSettingsValue(settings, bytes.data(), pos);
    return *this;
}

ValueBytes& ValueBytes::Service(const std::string& name, uint16_t value) {
    const uint32_t n = static_cast<uint32_t>(name.size());
    uint32_t pos = Grow(ServiceEntrySize(n));
    WriteServiceEntry(BytesOf(name), n, value, bytes.data(), pos);
    return *this;
}

ValueBytes& ValueBytes::KnownDevice(uint32_t address, const std::string& name) {
    const uint32_t n = static_cast<uint32_t>(name.size());
    uint32_t pos = Grow(KnownDeviceEntrySize(n));
    WriteKnownDeviceEntry(address, BytesOf(name), n, bytes.data(), pos);
    return *this;
}

uint32_t ValueBytes::Grow(uint32_t n) {
    // The old size is where the new bytes start: with 5 bytes and n = 4, bytes 5 to 8 are added,
    // zero-filled, and 5 is returned.
    const uint32_t start = static_cast<uint32_t>(bytes.size());
    bytes.resize(start + n);
    return start;
}
