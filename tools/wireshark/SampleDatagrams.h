// SampleDatagrams: the datagrams of the dissector's sample capture: one of
// each kind that a device and its peers exchange, built with the
// protocol's own encoder, followed by hand-made malformed ones.
//
// The dissector test names its expectations after `name` and relies on
// this order, so new datagrams go at the end of their group.
#ifndef TOOLS_WIRESHARK_SAMPLEDATAGRAMS_H
#define TOOLS_WIRESHARK_SAMPLEDATAGRAMS_H

#include <cstdint>
#include <string>
#include <vector>

#include "tools/wireshark/Ipv4UdpPacket.h"

struct SampleDatagram {
    std::string name;  // unique, lower case words joined by '-'
    UdpEndpoint source;
    UdpEndpoint destination;
    std::vector<uint8_t> bytes;
};

std::vector<SampleDatagram> SampleDatagrams();

#endif
