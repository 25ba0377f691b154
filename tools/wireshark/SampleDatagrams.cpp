// SampleDatagrams: the sample capture's datagrams (see the header).
#include "tools/wireshark/SampleDatagrams.h"

#include <new>

#include "namer/util/NamerRecord.h"
#include "namer/util/OwningPtr.h"
#include "namer/util/RecordList.h"
#include "namer/wire/Packet.h"
#include "namer/wire/Protocol.h"
#include "namer/wire/Scramble.h"
#include "tools/wireshark/ValueBytes.h"

namespace {

struct WireRecord {
    uint8_t type;
    std::vector<uint8_t> value;
};
using Records = std::vector<WireRecord>;

constexpr uint32_t Ipv4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return a << 24 | b << 16 | c << 8 | d;
}

const uint64_t DeviceMac = 0x001122334455u;
const UdpEndpoint Device = {Ipv4(192, 168, 1, 10), NamerPort};
const UdpEndpoint DeviceSecondPort = {Ipv4(192, 168, 1, 10), NamerSecondPort};
const UdpEndpoint Peer = {Ipv4(192, 168, 1, 20), 50123};
const UdpEndpoint Everyone = {Ipv4(255, 255, 255, 255), NamerPort};

// Seeds of the scrambled credentials; any value from 1 to 63 would do.
const uint32_t UserSeed = 17;
const uint32_t PasswordSeed = 42;

std::vector<uint8_t> Build(uint32_t command, uint8_t flags, uint32_t status,
                           const Records& records) {
    RecordList list;
    for (const WireRecord& record : records) {
        list.Append(NamerRecord(record.type, record.value.data(),
                                static_cast<uint32_t>(record.value.size())));
    }
    OwningPtr<ByteArray> packet = BuildPacket(command, flags, status, list);
    if (!packet.Get()) {
        throw std::bad_alloc();
    }
    return std::vector<uint8_t>(packet->Items(),
                                packet->Items() + packet->Count());
}

Records Join(Records first, const Records& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::string Scrambled(const std::string& plain, uint32_t seed) {
    std::vector<char> out(plain.size() + 2);
    Scramble(plain.c_str(), seed, out.data(),
             static_cast<uint32_t>(out.size()));
    return std::string(out.data());
}

WireRecord HardwareAddressRecord() {
    return {Record::HardwareAddress, ValueBytes().HwAddress(DeviceMac).Bytes()};
}

// Records 33 to 36 of the device's one interface, as hellos and boot-up
// probes begin.
Records IdentityRecords() {
    return {
        HardwareAddressRecord(),
        {Record::Name, ValueBytes().Text("eth0").Bytes()},
        {Record::Address, ValueBytes().U32(Device.address).Bytes()},
        {Record::NetworkSettings,
         ValueBytes()
             .Settings(false, Ipv4(255, 255, 255, 0), Ipv4(192, 168, 1, 1),
                       Ipv4(10, 20, 0, 5), "static")
             .Bytes()},
    };
}

WireRecord Text37Record() {
    return {Record::DeviceText37, ValueBytes().Text("HMI-7").Bytes()};
}

// The device's stored records in table order.
Records StoredRecords() {
    return {
        {Record::DeviceType, ValueBytes().Byte(5).Byte(7).Bytes()},
        Text37Record(),
        {Record::DeviceText40,
         ValueBytes().Text("Line 3 operator panel").Bytes()},
        {Record::DeviceText39, ValueBytes().Text("2.4.1").Bytes()},
        {Record::DeviceText38, ValueBytes().Text("SN-0042").Bytes()},
    };
}

WireRecord ServiceListRecord() {
    return {Record::ServiceList,
            ValueBytes().Service("http", 80).Service("vnc", 5900).Bytes()};
}

std::vector<SampleDatagram> WellFormed() {
    const uint8_t Response = FlagResponse;
    const WireRecord credentials = {
        Record::Credentials, ValueBytes()
                                 .String(Scrambled("admin", UserSeed))
                                 .String(Scrambled("s3cret!", PasswordSeed))
                                 .Bytes()};
    const WireRecord newSettings = {Record::NetworkSettings,
                                    ValueBytes()
                                        .Settings(false, Ipv4(255, 255, 255, 0),
                                                  Ipv4(192, 168, 1, 1), 0, "")
                                        .Bytes()};
    const uint8_t unassignedType = 99;

    return {
        {"boot-up-probe", Device, Everyone,
         Build(Command::BootUp, 0, StatusOk,
               Join(IdentityRecords(), StoredRecords()))},
        {"hello", Device, Peer,
         Build(Command::Hello, 0, StatusOk,
               Join(Join(IdentityRecords(), StoredRecords()),
                    {ServiceListRecord()}))},
        {"query", Peer, Everyone,
         Build(Command::Query, FlagBroadcastReply, StatusOk,
               {{Record::DeviceType, ValueBytes().Byte(5).Byte(0).Bytes()},
                Text37Record(),
                {Record::KnownDevices,
                 ValueBytes()
                     .KnownDevice(Ipv4(192, 168, 1, 11), "")
                     .KnownDevice(Ipv4(192, 168, 1, 12), "panel-b")
                     .Bytes()}})},
        {"ping", Peer, Device,
         Build(Command::Ping, 0, StatusOk, {HardwareAddressRecord()})},
        {"ping-answer", Device, Peer,
         Build(Command::Ping, Response, StatusOk, {HardwareAddressRecord()})},
        {"settings-command", Peer, Device,
         Build(Command::SetNetworkSettings, 0, StatusOk,
               {HardwareAddressRecord(),
                credentials,
                {Record::Name, ValueBytes().Text("eth0").Bytes()},
                {Record::Address,
                 ValueBytes().U32(Ipv4(192, 168, 1, 30)).Bytes()},
                newSettings})},
        {"settings-answer", Device, Peer,
         Build(Command::SetNetworkSettings, Response, StatusInvalidAddress,
               {HardwareAddressRecord()})},
        {"records-request", Peer, Device,
         Build(Command::GetRecords, 0, StatusOk,
               {HardwareAddressRecord(),
                {Record::DeviceText37, {}},
                {Record::ServiceList, {}},
                {unassignedType, {}}})},
        {"records-answer", Device, Peer,
         Build(Command::GetRecords, Response, StatusUnknownRecord,
               {Text37Record(), ServiceListRecord(), HardwareAddressRecord()})},
        {"support-answer", Device, Peer,
         Build(Command::FirstUserCommand, Response | FlagSupportQuery,
               StatusNotSupported, {HardwareAddressRecord()})},
        {"user-command", Peer, Device,
         Build(300, 0, StatusOk,
               {HardwareAddressRecord(), {unassignedType, {1, 2, 3}}})},
        {"host-status-answer", Device, Peer,
         Build(Command::HostStatus, Response, 12, {HardwareAddressRecord()})},
        {"query-second-port", Peer, DeviceSecondPort,
         Build(Command::Query, 0, StatusOk, {})},
        {"negative-command", Peer, Device,
         Build(0x80000000u, 0, StatusOk, {HardwareAddressRecord()})},
        {"credentials-too-long", Peer, Device,
         Build(Command::HostAction, 0, StatusOk,
               {HardwareAddressRecord(),
                {Record::Credentials, ValueBytes()
                                          .String(std::string(64, 'k'))
                                          .String(Scrambled("pw", PasswordSeed))
                                          .Bytes()}})},
    };
}

std::vector<SampleDatagram> Malformed() {
    return {
        {"payload-length-too-long",
         Peer,
         Device,
         {0x5A, 0x59, 0x4C, 0x52,  // magic "ZYLR"
          0x04,                    // version 4
          0x00,                    // flags
          0x00,                    // command 0, Ping
          0x00,                    // status 0
          0x09,                    // payload length 9, but 8 bytes follow
          0x21, 0x06,              // record 33, 6 bytes
          0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
        {"bytes-after-payload",
         Peer,
         Device,
         {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00,  // "ZYLR", version 4, flags 0
          0x00, 0x00, 0x08,  // Ping, status 0, payload length 8
          0x21, 0x06,        // record 33, 6 bytes
          0x00, 0x11, 0x22, 0x33, 0x44, 0x55,  //
          0xDE, 0xAD, 0xBE}},                  // 3 bytes after the payload
        {"record-past-payload",
         Device,
         Peer,
         {0x5A, 0x59, 0x4C, 0x52, 0x04,
          0x80,                // "ZYLR", version 4, flags: response
          0x0A, 0x00, 0x05,    // GetRecords, status 0, payload length 5
          0x25, 0x0A,          // record 37, 10 bytes
          0x48, 0x4D, 0x49}},  // "HMI": only 3 of them
        {"reserved-flag-bits",
         Peer,
         Device,
         {0x5A, 0x59, 0x4C, 0x52, 0x04,
          0x11,              // flags: reserved bits 0x10 and 0x01
          0x00, 0x00, 0x08,  // Ping, status 0, payload length 8
          0x21, 0x06, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55}},
        {"header-varint-cut-short",
         Peer,
         Device,
         {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00,  // "ZYLR", version 4, flags 0
          0x80, 0x80}},                        // command varint, ends inside
        {"record-length-cut-short",
         Peer,
         Device,
         {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00,  // "ZYLR", version 4, flags 0
          0x0A, 0x00, 0x03,  // GetRecords, status 0, payload length 3
          0x25,              // record 37
          0x80, 0x80}},      // length varint, payload ends inside
        {"record-type-only",
         Peer,
         Device,
         {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00,  // "ZYLR", version 4, flags 0
          0x00, 0x00, 0x01,  // Ping, status 0, payload length 1
          0x21}},            // record 33, no length
        {"overlong-varint",
         Peer,
         Device,
         {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00,  // "ZYLR", version 4, flags 0
          0xFF, 0xFF, 0xFF, 0xFF,
          0x8F,    // command 0xFFFFFFFF, fifth byte still 0x80
          0x00,    // status 0
          0x00}},  // payload length 0
        {"short-datagram",
         Peer,
         Device,
         {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00,  // "ZYLR", version 4, flags 0
          0x00}},                              // command 0; 7 bytes in all
        {"unknown-version",
         Peer,
         Device,
         {0x5A, 0x59, 0x4C, 0x52,
          0x05,                      // version 5
          0x00, 0x00, 0x00, 0x00}},  // flags, Ping, status 0, payload length 0
        {"fixed-values-wrong-size",
         Device,
         Peer,
         {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00,  // "ZYLR", version 4, flags 0
          0x01, 0x00, 0x0F,              // Hello, status 0, payload length 15
          0x21, 0x05,                    // record 33, 5 bytes instead of 6
          0x00, 0x11, 0x22, 0x33, 0x44,  //
          0x23, 0x03,                    // record 35, 3 bytes instead of 4
          0x0A, 0x01, 0xA8,              //
          0x20, 0x01,                    // record 32, 1 byte instead of 2
          0x05}},
        {"settings-cut-short",
         Peer,
         Device,
         {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00,  // "ZYLR", version 4, flags 0
          0x04, 0x00, 0x12,  // SetNetworkSettings, status 0, payload length 18
          0x21, 0x06,        // record 33, 6 bytes
          0x00, 0x11, 0x22, 0x33, 0x44, 0x55,  //
          0x24, 0x06,                          // record 36, 6 bytes
          0x00,                                // automatic address: no
          0x00, 0xFF, 0xFF, 0xFF,              // netmask 255.255.255.0
          0x01,                                // gateway: 1 of 4 bytes
          0x24, 0x00}},                        // record 36, empty
        {"known-name-past-record",
         Peer,
         Everyone,
         {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00,  // "ZYLR", version 4, flags 0
          0x02, 0x00, 0x0A,        // Query, status 0, payload length 10
          0x01, 0x08,              // record 1, 8 bytes
          0x0C, 0x01, 0xA8, 0xC0,  // address 192.168.1.12
          0x09,                    // name of 9 bytes
          0x70, 0x61, 0x6E}},      // "pan": only 3 of them
        {"service-without-value",
         Device,
         Peer,
         {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00,  // "ZYLR", version 4, flags 0
          0x01, 0x00, 0x07,        // Hello, status 0, payload length 7
          0x2B, 0x05,              // record 43, 5 bytes
          0x03, 0x61, 0x62, 0x63,  // service name "abc"
          0xF4}},                  // value: 1 of 2 bytes
        {"credentials-cut-short",
         Peer,
         Device,
         {0x5A, 0x59, 0x4C, 0x52, 0x04, 0x00,  // "ZYLR", version 4, flags 0
          0x09, 0x00, 0x09,        // HostAction, status 0, payload length 9
          0x02, 0x07,              // record 2, 7 bytes
          0x03, 0x68, 0x58, 0x79,  // user "hXy"
          0x08, 0x61, 0x62}},      // password of 8 bytes: only 2 of them
        {"not-this-protocol",
         Peer,
         Device,
         {0x48, 0x45, 0x4C, 0x4C, 0x4F}},  // "HELLO"
        {"empty-datagram", Peer, Device, {}},
    };
}

}  // namespace

std::vector<SampleDatagram> SampleDatagrams() {
    std::vector<SampleDatagram> all = WellFormed();
    const std::vector<SampleDatagram> malformed = Malformed();
    all.insert(all.end(), malformed.begin(), malformed.end());
    return all;
}
