// ValueBytes: record values through the protocol's field writers.
#include "tools/wireshark/ValueBytes.h"

#include "namer/wire/FieldCodec.h"

namespace {

const uint32_t U32Size = 4;
const uint32_t HwAddressSize = 6;

}  // namespace

ValueBytes& ValueBytes::Byte(uint8_t b) {
    bytes.push_back(b);
    return *this;
}

ValueBytes& ValueBytes::Varint(uint32_t v) {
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
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
}

ValueBytes& ValueBytes::Text(const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
}

ValueBytes& ValueBytes::String(const std::string& text) {
    const uint32_t n = static_cast<uint32_t>(text.size());
    uint32_t pos = Grow(VarintSize(n) + n);
    WriteString(reinterpret_cast<const uint8_t*>(text.data()), n, bytes.data(), pos);
    return *this;
}

ValueBytes& ValueBytes::HwAddress(uint64_t v) {
    uint32_t pos = Grow(HwAddressSize);
    WriteHwAddress(v, bytes.data(), pos);
    return *this;
}

uint32_t ValueBytes::Grow(uint32_t n) {
    const uint32_t start = static_cast<uint32_t>(bytes.size());
    bytes.resize(start + n);
    return start;
}
