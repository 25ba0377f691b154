// Fuzzes HandlePacket, the receiving end of the protocol, on a started core
// (receive and event threads running) with the fake transport and a fake
// host that serves every command, accepts every credential and answers
// user commands 64 and 70 with records.  The fuzzer's thread stands in for
// the receive thread and hands each input over as one datagram, as the
// receive loop does, from one of three senders picked by the input's
// length: a peer on interface 0, a peer on interface 1, or 127.0.0.1.
//
// The core is rebuilt every few thousand inputs, so that the fakes' records
// of calls stay small and the boot-up probe's window (the first two
// seconds after a start, when some commands behave differently) recurs.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "namer/NamerCore.h"
#include "namer/wire/Protocol.h"
#include "tests/support/CoreHarness.h"

namespace {

const long RebuildEvery = 20000;

struct Sender {
    uint32_t address;
    uint16_t port;
};
const Sender Senders[] = {
    {0xC0A80132, 5000},   // 192.168.1.50, interface 0's subnet
    {0x0A007A05, 1069},   // 10.0.122.5, interface 1's subnet
    {0x7F000001, 40000},  // 127.0.0.1: broadcast replies stay local
};

struct FuzzedDevice {
    CoreHarness h{2};

    FuzzedDevice() {
        for (int32_t command : {4, 5, 7, 9, 10, 11})
            h.host.support[command] = StatusOk;
        h.host.userSupport[64] = StatusOk;
        h.host.userSupport[70] = StatusOk;
        const uint8_t value[] = {1, 2, 3};
        h.host.userReply = {
            NamerRecord(Record::DeviceText37, value, sizeof value)};
        h.Build();
        h.core->Start();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<FuzzedDevice> device;
    static long inputs = 0;
    if (size > NamerCore::ReceiveBufferSize) return 0;  // never received whole
    if (!device || ++inputs % RebuildEvery == 0) {
        device.reset();
        device = std::make_unique<FuzzedDevice>();
    }
    const Sender& from = Senders[size % (sizeof Senders / sizeof Senders[0])];
    device->h.core->HandlePacket(data, static_cast<uint32_t>(size),
                                 from.address, from.port);
    device->h.transport.ClearSent();
    device->h.host.Clear();
    return 0;
}
