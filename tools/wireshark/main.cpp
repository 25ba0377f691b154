// namer-sample-pcap: writes the dissector's sample capture, a pcap file of
// the datagrams of SampleDatagrams.h as raw IPv4/UDP packets, and prints
// their names in capture order, one a line.  With --mangled it writes the
// damaged copies of MangledDatagrams.h instead.  It opens no socket.
#include <cstring>
#include <iostream>

#include "tools/wireshark/Ipv4UdpPacket.h"
#include "tools/wireshark/MangledDatagrams.h"
#include "tools/wireshark/PcapFile.h"
#include "tools/wireshark/SampleDatagrams.h"

namespace {

// The capture's packets are 100 ms apart from 2023-11-14 22:13:20 UTC.
const uint32_t FirstSecond = 1700000000;
const uint32_t PacketsPerSecond = 10;
const uint32_t MicrosecondsApart = 1000000 / PacketsPerSecond;

int Usage() {
    std::cerr << "usage: namer-sample-pcap [--mangled] OUTPUT.pcap\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const bool mangled = argc == 3 && std::strcmp(argv[1], "--mangled") == 0;
    if (argc != 2 && !mangled) {
        return Usage();
    }
    const char* path = argv[argc - 1];
    const std::vector<SampleDatagram> datagrams =
        mangled ? MangledDatagrams(SampleDatagrams()) : SampleDatagrams();

    PcapFile file(path);
    uint32_t index = 0;
    for (const SampleDatagram& datagram : datagrams) {
        const uint16_t identification = static_cast<uint16_t>(index + 1);
        file.Append(FirstSecond + index / PacketsPerSecond,
                    index % PacketsPerSecond * MicrosecondsApart,
                    Ipv4UdpPacket(datagram.source, datagram.destination,
                                  identification, datagram.bytes));
        std::cout << datagram.name << '\n';
        ++index;
    }
    if (!file.Good()) {
        std::cerr << "namer-sample-pcap: cannot write " << path << '\n';
        return 1;
    }
    return 0;
}
