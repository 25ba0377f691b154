// The receiving end of the protocol: the receive thread's loop, the header
// and addressing checks of every datagram, the choice of the reply target
// and interface, the command-support decision, the dispatch to the device
// commands, and the two response senders every command answers through.
//
// Everything here runs on the receive thread, one datagram at a time.  A
// datagram is checked in place in `receiveBuffer`; a record list is parsed
// only for the commands that read records.  Every walk over lengths written
// by a peer stays inside the datagram and always ends.
#include "namer/NamerCore.h"

#include "namer/wire/FieldCodec.h"
#include "namer/wire/Packet.h"
#include "namer/wire/Protocol.h"

namespace {

const uint32_t Loopback = 0x7F000001u;     // 127.0.0.1
const uint32_t NoGateway = 0xFFFFFFFFu;    // also what 255.255.255.255 means
const uint32_t HardwareAddressSize = 6;

bool IsUserCommand(int32_t command) {
    return command >= Command::FirstUserCommand;
}

// Hello, query and boot-up probe are open to every device; every other
// command must name this device and be served.
bool IsOpenCommand(int32_t command) {
    return command == Command::Hello || command == Command::Query ||
           command == Command::BootUp;
}

}  // namespace

void NamerCore::ReceiveLoop() {
    while (running) {
        uint32_t address = 0;
        uint16_t port = 0;
        const uint32_t n =
            transport.receive(receiveBuffer, ReceiveBufferSize, address, port);
        if (!running) return;
        HandlePacket(receiveBuffer, n, address, port);
    }
}

void NamerCore::HandlePacket(const uint8_t* bytes, uint32_t length,
                             uint32_t senderAddress, uint16_t senderPort) {
    PacketHeader header;
    const HeaderResult checked = ReadHeader(bytes, length, header);
    if (checked == HeaderInconsistentLength) {
        Log(2, "HandlePacket - Inconsistent Packet Length");
        return;
    }
    if (checked != HeaderOk) return;
    // No peer listens on port 0: an answer could only go astray, or, after
    // the failed send, to everyone.  Such a datagram is spoofed; drop it.
    if (senderPort == 0) return;

    const uint8_t flags = header.flags;
    const int32_t command = static_cast<int32_t>(header.command);
    const uint8_t* payload = bytes + header.payloadOffset;
    const uint32_t payloadLength = header.payloadLength;

    const bool forMe = IsForThisDevice(payload, payloadLength);
    if (!forMe && command != Command::Hello && command != Command::Query)
        return;
    if (flags & FlagReservedMask) return;

    uint32_t replyAddress = senderAddress;
    uint16_t replyPort = senderPort;
    const int32_t interfaceIndex = SelectInterface(senderAddress);
    if ((flags & FlagBroadcastReply) && senderAddress != Loopback) {
        replyAddress = BroadcastAll;
        replyPort = NamerPort;
    }
    if (flags & FlagResponse) return;

    if (flags & FlagSupportQuery) {
        if (forMe) {
            const int32_t s = CheckCommandSupport(command);
            Log(0, "Checking command support cmd=%d ip=%x result=%d", command,
                replyAddress, s);
            SendEmptyResponse(command, FlagSupportQuery, s, replyAddress,
                              replyPort);
        }
        return;
    }

    if (forMe && IsUserCommand(command)) {
        RecordList reply;
        int32_t s = callbacks.checkUserCommand(command);
        if (s == StatusOk) {
            Log(0, "Running UserCommand cmd=%d ip=%x", command, replyAddress);
            const RecordList request = ParseRecords(payload, payloadLength);
            s = callbacks.runUserCommand(command, request, reply);
        }
        if (reply.Count() > 0)
            SendResponse(command, 0, s, reply, replyAddress, replyPort);
        else
            SendEmptyResponse(command, 0, s, replyAddress, replyPort);
        return;
    }

    if (forMe && !IsOpenCommand(command)) {
        const int32_t s = CheckCommandSupport(command);
        const bool served =
            s == StatusOk || (s == StatusBootOnly && bootProbeActive);
        if (!served) {
            Log(1, "Requested Command Not Supported cmd=%d ip=%x", command,
                replyAddress);
            SendEmptyResponse(command, 0, s, replyAddress, replyPort);
            return;
        }
    }

    Log(0, "Handling Packet cmd=%d ip=%x", command, replyAddress);
    switch (command) {
        case Command::Ping:
            SendEmptyResponse(Command::Ping, 0, StatusOk, replyAddress,
                              replyPort);
            break;
        case Command::Query:
            HandleQuery(ParseRecords(payload, payloadLength), flags,
                        replyAddress, replyPort, interfaceIndex);
            break;
        case Command::SetNetworkSettings:
        case Command::SetNetworkSettingsNotify:
            HandleNetworkSettings(command, ParseRecords(payload, payloadLength),
                                  replyAddress, replyPort);
            break;
        case Command::HostStatus:
            HandleHostStatus(replyAddress, replyPort);
            break;
        case Command::HostAction:
            HandleHostAction(ParseRecords(payload, payloadLength),
                             replyAddress, replyPort);
            break;
        case Command::GetRecords:
            HandleGetRecords(ParseRecords(payload, payloadLength),
                             replyAddress, replyPort);
            break;
        case Command::BootAction:
            // The sender itself, whatever flag 0x40 asked for.
            HandleBootAction(senderAddress, senderPort);
            break;
        default:
            // Hello and boot-up probe of other devices have no effect; every
            // other command was answered as not served above.
            break;
    }
}

// Walks the records of the payload; a declared length that runs past the
// end ends the walk (counting it would wrap the position).  The six bytes
// after a type-33 length field are compared whatever that length says, and
// read as 0 when fewer than six are left.
bool NamerCore::IsForThisDevice(const uint8_t* payload,
                                uint32_t payloadLength) const {
    uint32_t p = 0;
    while (p < payloadLength) {
        const uint8_t type = payload[p];
        ++p;
        const uint32_t len = ReadVarint(payload, payloadLength, p);
        if (type == Record::HardwareAddress) {
            uint32_t at = p;
            if (ReadHwAddress(payload, payloadLength, at) == deviceMac)
                return true;
        }
        if (len > payloadLength - p) return false;
        p += len;
    }
    return false;
}

// The interface on the sender's subnet; else the one whose subnet holds the
// first usable gateway met on the way; else interface 0.
int32_t NamerCore::SelectInterface(uint32_t senderAddress) const {
    uint32_t gateway = NoGateway;
    for (int32_t i = 0; i < interfaceCount; ++i) {
        const uint32_t mask = interfaces[i]->getNetmask();
        if ((interfaces[i]->getAddress() & mask) == (senderAddress & mask))
            return i;
        if (gateway == NoGateway || gateway == 0)
            gateway = interfaces[i]->getGateway();
    }
    if (gateway == NoGateway || gateway == 0) return 0;
    for (int32_t i = 0; i < interfaceCount; ++i) {
        const uint32_t mask = interfaces[i]->getNetmask();
        if ((interfaces[i]->getAddress() & mask) == (gateway & mask)) return i;
    }
    return 0;
}

int32_t NamerCore::CheckCommandSupport(int32_t command) {
    if (IsUserCommand(command)) return callbacks.checkUserCommand(command);
    switch (command) {
        case Command::Ping:
        case Command::Query:
            return StatusOk;
        case Command::SetNetworkSettings:
        case Command::SetNetworkSettingsNotify:
        case Command::HostStatus:
        case Command::HostAction:
        case Command::GetRecords:
            return callbacks.checkCommandSupport(command);
        case Command::BootAction: {
            const int32_t s = callbacks.checkCommandSupport(command);
            return s == StatusOk ? StatusBootOnly : s;
        }
        default:
            return StatusNotSupported;
    }
}

// Appends the device's record 33 to `list` unless it holds one already, and
// sends the response to address:port, or to everyone on port 1069 when that
// fails.  Costs one packet allocation and one or two sends.
void NamerCore::SendResponse(int32_t command, uint8_t flags, int32_t status,
                             RecordList& list, uint32_t address,
                             uint16_t port) {
    if (!list.Find(Record::HardwareAddress)) {
        uint8_t mac[HardwareAddressSize];
        uint32_t at = 0;
        WriteHwAddress(deviceMac, mac, at);
        list.Append(NamerRecord(Record::HardwareAddress, mac, sizeof mac));
    }
    const OwningPtr<ByteArray> packet =
        BuildPacket(static_cast<uint32_t>(command),
                    static_cast<uint8_t>(flags | FlagResponse),
                    static_cast<uint32_t>(status), list);
    if (SendPacket(packet.Get(), address, port)) return;
    if (SendPacket(packet.Get(), BroadcastAll, NamerPort)) return;
    Log(3, "Could not send namer response message");
}

void NamerCore::SendEmptyResponse(int32_t command, uint8_t flags,
                                  int32_t status, uint32_t address,
                                  uint16_t port) {
    RecordList list;
    SendResponse(command, flags, status, list, address, port);
}
