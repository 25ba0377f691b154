// The receiving end of the protocol: the receive thread's loop, the header
// and addressing checks of every datagram, the choice of the reply target
// and interface, the command-support decision, and the hand-over of each
// command to its handler through the command table (CommandTable.cpp).
//
// Everything here runs on the receive thread, one datagram at a time.  A
// datagram is checked in place in `receiveBuffer`; a record list is parsed
// only for the commands whose row asks for it.  Every walk over lengths
// written by a peer stays inside the datagram and always ends.
#include "namer/NamerCore.h"

#include "namer/wire/Packet.h"
#include "namer/wire/Protocol.h"
#include "namer/wire/RecordWalker.h"

namespace {

const uint32_t Loopback = 0x7F000001u;   // 127.0.0.1
const uint32_t NoGateway = 0xFFFFFFFFu;  // also what 255.255.255.255 means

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
    const CommandRule* rule = FindCommandRule(command);

    const bool forMe = PayloadNamesDevice(payload, payloadLength, deviceMac);
    if (!forMe && !(rule && rule->sender == AnySender)) return;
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

    if (rule && !rule->handle) return;
    const int32_t s = CheckCommandSupport(command);
    if (!IsServed(rule, s)) {
        Log(1, "Requested Command Not Supported cmd=%d ip=%x", command,
            replyAddress);
        SendEmptyResponse(command, 0, s, replyAddress, replyPort);
        return;
    }

    Log(0, "Handling Packet cmd=%d ip=%x", command, replyAddress);
    const RecordList records = rule->readsRecords
                                   ? ParseRecords(payload, payloadLength)
                                   : RecordList();
    const CommandRequest request = {command,      flags,         records,
                                    replyAddress, replyPort,     senderAddress,
                                    senderPort,   interfaceIndex};
    (this->*rule->handle)(request);
}

// A command without a row is never served; a host's 8 (boot-up only)
// serves a command while the boot-up probe runs, except a user command,
// which runs only on 0.
bool NamerCore::IsServed(const CommandRule* rule, int32_t status) const {
    if (!rule) return false;
    if (status == StatusOk) return true;
    return status == StatusBootOnly && rule->support != ServedByUserCommand &&
           bootProbeActive;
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
    const CommandRule* rule = FindCommandRule(command);
    if (!rule) return StatusNotSupported;
    switch (rule->support) {
    case ServedByLibrary:
        return StatusOk;
    case ServedByHost:
        return callbacks.checkCommandSupport(command);
    case ServedInBootUpByHost: {
        const int32_t s = callbacks.checkCommandSupport(command);
        return s == StatusOk ? StatusBootOnly : s;
    }
    case ServedByUserCommand:
        return callbacks.checkUserCommand(command);
    case NeverServed:
        break;
    }
    return StatusNotSupported;
}
