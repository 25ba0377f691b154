// RecordText: per-type formatting of record values.
#include "tools/namer/peer/RecordText.h"

#include <cstdio>

#include "namer/wire/Protocol.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/DeviceDescription.h"
#include "tools/namer/peer/PrintableText.h"
#include "tools/namer/peer/ProtocolNames.h"
#include "tools/namer/peer/RecordValues.h"

namespace peer {

namespace {

// Two lowercase hex digits per byte, separated by spaces: {0x0a, 0xff} gives "0a ff". An empty
// value reads "(empty)".
std::string HexBytes(const Bytes& value) {
    std::string text;
    for (uint8_t byte : value) {
        // Room for two digits and the terminator.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        if (!text.empty()) text += ' ';
        text += hex;
    }
    return text.empty() ? "(empty)" : text;
}

std::string Malformed(const Bytes& value) {
    return "malformed: " + HexBytes(value);
}

std::string SettingsText(const NetworkSettings& s) {
    return std::string(s.automatic ? "automatic" : "static") + " netmask " +
           FormatIpv4(s.netmask) + " gateway " + FormatIpv4(s.gateway) +
           " extra " + FormatIpv4(s.extra) + " text " + QuotedText(s.text);
}

}  // namespace

std::string RecordValueText(const WireRecord& record) {
    const Bytes& value = record.value;
    switch (record.type) {
    // Decided by type alone, so credentials stay hidden whatever their value holds.
    case Record::Credentials:
        return "(not shown)";
    case Record::DeviceType:
        // Sizes are checked for an exact match, so a longer value also prints as malformed. The
        // dereference below relies on the decoder accepting a value of exactly this size.
        if (value.size() != 2) return Malformed(value);
        return DeviceKindText(*DecodeDeviceKind(value));
    case Record::HardwareAddress:
        if (value.size() != 6) return Malformed(value);
        return FormatMac(*DecodeHwAddress(value));
    case Record::Address:
        if (value.size() != 4) return Malformed(value);
        return FormatIpv4(*DecodeU32(value));
    case Record::NetworkSettings:
        if (std::optional<NetworkSettings> settings =
                DecodeNetworkSettings(value))
            return SettingsText(*settings);
        return Malformed(value);
    case Record::Name:
    case Record::DeviceText37:
    case Record::DeviceText38:
    case Record::DeviceText39:
    case Record::DeviceText40:
        // Device texts are decoded raw and passed through QuotedText, so control bytes reach the
        // terminal only as escapes.
        return QuotedText(DecodeText(value));
    case Record::ServiceList: {
        const std::string services = ServicesText(DecodeServices(value));
        // When ServicesText gives an empty string, the line shows "(none)" instead of nothing.
        return services.empty() ? "(none)" : services;
    }
    default:
        // Types without a known layout show their raw bytes in hex.
        return HexBytes(value);
    }
}

std::string RecordLine(const WireRecord& record) {
    return RecordTypeName(record.type) + ": " + RecordValueText(record);
}

}  // namespace peer
