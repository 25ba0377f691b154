// The send path, the single way out of the device: datagrams to the
// transport, the responses every command answers through, the broadcast
// address of an interface, and log lines to the host.  It calls nothing
// else of the engine.
#include <stdarg.h>
#include <stdio.h>

#include "namer/NamerCore.h"
#include "namer/wire/FieldCodec.h"
#include "namer/wire/Packet.h"
#include "namer/wire/Protocol.h"

namespace {

const uint32_t LogBufferSize = 256;

}  // namespace

bool NamerCore::SendPacket(const ByteArray* packet, uint32_t address,
                           uint16_t port) {
    if (!started || !packet) return false;
    rt::MutexLock guard(sendLock);
    return transport.send(packet->Items(), packet->Count(), address, port);
}

uint32_t NamerCore::BroadcastAddress(int32_t i) const {
    const uint32_t mask = interfaces[i]->getNetmask();
    const uint32_t net = interfaces[i]->getAddress() & mask;
    if (net == LinkLocalNet) return BroadcastAll;
    return net | ~mask;
}

void NamerCore::Log(int32_t level, const char* format, ...) {
    if (level < logThreshold) return;
    // Longer texts are cut to 255 characters; the buffer always ends in 0.
    char text[LogBufferSize];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    text[sizeof text - 1] = 0;
    callbacks.log(level, text);
}

// Sends the records of `list` followed by the device's record 33, unless
// the list holds one already, to address:port, or to everyone on port 1069
// when that fails.  Record 33 is written straight into the packet and the
// packet's handle lives here, so the list is left as it is and a response
// costs two allocations (the packet's storage and bytes) and one or two
// sends.
void NamerCore::SendResponse(int32_t command, uint8_t flags, int32_t status,
                             RecordList& list, uint32_t address,
                             uint16_t port) {
    uint8_t ownAddress[2 + HardwareAddressSize];
    uint32_t ownAddressLength = 0;
    if (!list.Find(Record::HardwareAddress)) {
        uint8_t mac[HardwareAddressSize];
        uint32_t macLength = 0;
        WriteHwAddress(deviceMac, mac, macLength);
        WriteRecord(Record::HardwareAddress, mac, macLength, ownAddress,
                    ownAddressLength);
    }
    ByteArray packet;
    const bool built = WritePacket(packet, static_cast<uint32_t>(command),
                                   static_cast<uint8_t>(flags | FlagResponse),
                                   static_cast<uint32_t>(status), list,
                                   ownAddress, ownAddressLength);
    const ByteArray* const sent = built ? &packet : 0;
    if (SendPacket(sent, address, port)) return;
    if (SendPacket(sent, BroadcastAll, NamerPort)) return;
    Log(3, "Could not send namer response message");
}

void NamerCore::SendEmptyResponse(int32_t command, uint8_t flags,
                                  int32_t status, uint32_t address,
                                  uint16_t port) {
    RecordList list;  // empty: allocates nothing
    SendResponse(command, flags, status, list, address, port);
}
