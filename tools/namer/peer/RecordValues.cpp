// RecordValues: encoders and bounded decoders of record values.
#include "tools/namer/peer/RecordValues.h"

#include <limits>

#include "namer/util/ByteString.h"
#include "namer/wire/FieldCodec.h"
#include "namer/wire/RecordValues.h"
#include "namer/wire/Scramble.h"

namespace peer {

namespace {

// Clamps the size to the 32-bit range the codecs take as an end, so an oversized value gets the
// largest end instead of a wrapped, smaller one.
uint32_t End(const Bytes& value) {
    return value.size() > std::numeric_limits<uint32_t>::max()
               ? std::numeric_limits<uint32_t>::max()
               : static_cast<uint32_t>(value.size());
}

void AppendString(Bytes& out, const std::string& text) {
    const uint32_t n = static_cast<uint32_t>(text.size());
    const size_t start = out.size();
    // Grows the buffer by exactly the varint length prefix plus the text, then writes from the old
    // end, with pos counting from there.
    out.resize(start + VarintSize(n) + text.size());
    uint32_t pos = 0;
    WriteString(reinterpret_cast<const uint8_t*>(text.data()), n,
                out.data() + start, pos);
}

void AppendU32(Bytes& out, uint32_t value) {
    const size_t start = out.size();
    out.resize(start + 4);
    uint32_t pos = 0;
    WriteU32(value, out.data() + start, pos);
}

// The buffer starts zeroed and is two bytes longer than the text, and only the part up to its
// first NUL is returned. The seed is the clock value modulo 64, so 1000 ms gives 40.
std::string ScrambleText(const std::string& plain, uint64_t clockMs) {
    std::vector<char> out(plain.size() + 2);
    Scramble(plain.c_str(), static_cast<uint32_t>(clockMs % 64), out.data(),
             static_cast<uint32_t>(out.size()));
    return std::string(out.data());
}

}  // namespace

Bytes EncodeHwAddress(uint64_t mac) {
    Bytes out(6);
    uint32_t pos = 0;
    WriteHwAddress(mac, out.data(), pos);
    return out;
}

std::optional<uint64_t> DecodeHwAddress(const Bytes& value) {
    uint64_t mac = 0;
    if (!ReadHardwareAddressValue(value.data(), End(value), mac))
        return std::nullopt;
    return mac;
}

Bytes EncodeU32(uint32_t value) {
    Bytes out;
    AppendU32(out, value);
    return out;
}

std::optional<uint32_t> DecodeU32(const Bytes& value) {
    // Only the first four bytes are read; any bytes after them are ignored.
    if (value.size() < 4) return std::nullopt;
    uint32_t pos = 0;
    return ReadU32(value.data(), End(value), pos);
}

Bytes EncodeDeviceKind(DeviceKind kind) {
    return Bytes{kind.type, kind.subtype};
}

std::optional<DeviceKind> DecodeDeviceKind(const Bytes& value) {
    // Reads only the first two bytes, type then subtype; the rest are ignored.
    if (value.size() < 2) return std::nullopt;
    DeviceKind kind;
    kind.type = value[0];
    kind.subtype = value[1];
    return kind;
}

Bytes EncodeNetworkSettings(const NetworkSettings& settings) {
    const SettingsValue v = {
        settings.automatic,
        settings.netmask,
        settings.gateway,
        settings.extra,
        reinterpret_cast<const uint8_t*>(settings.text.data()),
        static_cast<uint32_t>(settings.text.size())};
    Bytes out(SettingsValueSize(v));
    uint32_t pos = 0;
    WriteSettingsValue(v, out.data(), pos);
    return out;
}

std::optional<NetworkSettings> DecodeNetworkSettings(const Bytes& value) {
    SettingsValue v;
    if (!ReadSettingsValue(value.data(), End(value), v)) return std::nullopt;
    // A null text pointer from the reader becomes an empty string.
    return NetworkSettings{
        v.automatic, v.netmask, v.gateway, v.extraAddress,
        v.text
            ? std::string(reinterpret_cast<const char*>(v.text), v.textLength)
            : std::string()};
}

Bytes EncodeText(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::string DecodeText(const Bytes& value) {
    return std::string(value.begin(), value.end());
}

std::vector<Service> DecodeServices(const Bytes& value) {
    std::vector<Service> services;
    // Names are copied out of value itself at the offsets the reader reports. The loop ends when
    // Next yields no further entry.
    ServiceListReader entries(value.data(), End(value));
    ServiceEntry e;
    while (entries.Next(e))
        services.push_back(
            {std::string(value.begin() + e.nameAt,
                         value.begin() + e.nameAt + e.nameLength),
             e.value});
    return services;
}

Bytes EncodeKnownDevices(const std::vector<uint32_t>& addresses) {
    // Sized up front from the global codec's entry size for an empty name. Each entry then carries
    // its address and no name, written back to back.
    Bytes out(addresses.size() * ::KnownDeviceEntrySize(0));
    uint32_t pos = 0;
    for (uint32_t address : addresses)
        WriteKnownDeviceEntry(address, nullptr, 0, out.data(), pos);
    return out;
}

Bytes EncodeCredentials(const std::string& user, const std::string& password,
                        uint64_t clockMs) {
    Bytes out;
    // User first, then password, both scrambled with the same clock value.
    AppendString(out, ScrambleText(user, clockMs));
    AppendString(out, ScrambleText(password, clockMs));
    return out;
}

}  // namespace peer
