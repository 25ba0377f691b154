// RecordValues: the inner layouts of the record values a peer sends and
// reads, built on the project's field codecs (namer/wire/FieldCodec.h).
//
//   type  record             value
//   ----  -----------------  ---------------------------------------------
//     1   KnownDevices       { u32 address, string name } repeated
//     2   Credentials        string user, string password (both scrambled)
//    32   DeviceType         type byte, subtype byte
//    33   HardwareAddress    6 bytes, most significant first
//    34   Name               text, no terminator
//    35   Address            u32
//    36   NetworkSettings    flag byte (bit 0: automatic address),
//                            u32 netmask, u32 gateway, u32 extra address,
//                            string settings text
//  37-40  device texts       text, no terminator
//    43   ServiceList        { string name, u16 value (LSB first) } repeated
//
// Decoders never read past the value they are given; a value too short for
// its layout decodes as nothing (or, for lists, as the entries that fit).
#ifndef TOOLS_NAMER_PEER_RECORDVALUES_H
#define TOOLS_NAMER_PEER_RECORDVALUES_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/namer/peer/WireRecord.h"

namespace peer {

struct DeviceKind {
    uint8_t type = 0;
    uint8_t subtype = 0;  // in a query filter 0 matches any subtype
};

struct NetworkSettings {
    bool automatic = false;
    uint32_t netmask = 0;
    uint32_t gateway = 0;
    uint32_t extra = 0;
    std::string text;
};

struct Service {
    std::string name;
    uint16_t port = 0;
};

Bytes EncodeHwAddress(uint64_t mac);
std::optional<uint64_t> DecodeHwAddress(const Bytes& value);

Bytes EncodeU32(uint32_t value);
std::optional<uint32_t> DecodeU32(const Bytes& value);

Bytes EncodeDeviceKind(DeviceKind kind);
std::optional<DeviceKind> DecodeDeviceKind(const Bytes& value);

Bytes EncodeNetworkSettings(const NetworkSettings& settings);
// Needs the flag byte and the three addresses; a cut-off text reads as "".
std::optional<NetworkSettings> DecodeNetworkSettings(const Bytes& value);

Bytes EncodeText(const std::string& text);
std::string DecodeText(const Bytes& value);

// The entries up to the first one cut short.
std::vector<Service> DecodeServices(const Bytes& value);

// One entry per address, each with an empty name: the device compares the
// address with that of its interface that faces the peer, and the name with
// a text it never holds, so an empty name is the one that silences it.
Bytes EncodeKnownDevices(const std::vector<uint32_t>& addresses);
// Bytes one entry of EncodeKnownDevices takes.
constexpr size_t KnownDeviceEntrySize = 5;

// Scrambles user name and password, each with a seed taken from the
// millisecond clock value `clockMs` (modulo 64; 0 becomes 1).
Bytes EncodeCredentials(const std::string& user, const std::string& password,
                        uint64_t clockMs);

}  // namespace peer

#endif
