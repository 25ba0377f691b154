// Protocol: the numbers of the name service protocol, shared by the device
// and by the peer-side tools: ports, record types, command numbers, status
// codes, the flag bits of the header's flag byte, and the codes that the
// device hands to its host.
#ifndef NAMER_WIRE_PROTOCOL_H
#define NAMER_WIRE_PROTOCOL_H

#include <stdint.h>

// Every datagram is sent from and to NamerPort; the device also listens on
// NamerSecondPort.
const uint16_t NamerPort = 1069;
const uint16_t NamerSecondPort = 51069;

namespace Record {
// One byte on the wire.
enum Type {
    KnownDevices = 1,      // u32 address + string name, repeated (queries)
    Credentials = 2,       // scrambled user name string, password string
    DeviceType = 32,       // type byte, subtype byte
    HardwareAddress = 33,  // 6 bytes, most significant first
    Name = 34,             // interface name text
    Address = 35,          // u32 interface address
    NetworkSettings = 36,  // auto flag, netmask, gateway, extra address, text
    DeviceText37 = 37,
    DeviceText38 = 38,
    DeviceText39 = 39,
    DeviceText40 = 40,
    ServiceList = 43
};
}  // namespace Record

namespace Command {
enum Number {
    Ping = 0,
    Hello = 1,
    Query = 2,
    BootUp = 3,
    SetNetworkSettings = 4,
    SetNetworkSettingsNotify = 5,
    HostStatus = 7,
    HostAction = 9,
    GetRecords = 10,
    BootAction = 11,
    FirstUserCommand = 64
};
}  // namespace Command

// The status of a response; any other value comes from a host callback.
enum Status {
    StatusOk = 0,
    StatusNotSupported = 2,
    StatusUserNameTooLong = 3,
    StatusPasswordTooLong = 4,
    StatusNoCredentials = 5,
    StatusMissingRecord = 6,
    StatusInvalidAddress = 7,
    StatusBootOnly = 8,
    StatusUnknownRecord = 9
};

// The codes of the host's command callback (HostCommandFn), one for each
// request that asks the host itself to act.  The callback's result is the
// status of the answer for HostCodeStatus and HostCodeBootAction and is not
// used for the other two.
enum HostCode {
    HostCodeBootAction = 100,      // command 11, during boot-up
    HostCodeSettingsNotify = 101,  // command 5, before the settings are set
    HostCodeAction = 1099,         // command 9, after its answer has left
    HostCodeStatus = 1100          // command 7
};

enum Flag {
    FlagResponse = 0x80,        // in every response; ignored on requests
    FlagBroadcastReply = 0x40,  // answer to 255.255.255.255 port NamerPort
    FlagSupportQuery = 0x20,    // only ask whether the command is served
    FlagReservedMask = 0x1F     // any of these set: the datagram is ignored
};

#endif
