// Ipv4UdpPacket: wraps a UDP payload in the IPv4 and UDP headers that a
// capture of it on the wire would show.
//
// IPv4 header, 20 bytes, no options (network byte order):
//
//   +--------+------+-----------------+-----------------------------------+
//   | offset | size | field           | content                           |
//   +--------+------+-----------------+-----------------------------------+
//   | 0      | 1    | version, IHL    | 45: version 4, 5 words of header  |
//   | 1      | 1    | DSCP, ECN       | 00                                |
//   | 2      | 2    | total length    | 20 + 8 + payload bytes            |
//   | 4      | 2    | identification  | caller's number                   |
//   | 6      | 2    | flags, fragment | 4000: don't fragment, offset 0    |
//   | 8      | 1    | time to live    | 64                                |
//   | 9      | 1    | protocol        | 17 (UDP)                          |
//   | 10     | 2    | header checksum | ones' complement of the ones'     |
//   |        |      |                 | complement sum of the header      |
//   | 12     | 4    | source          | source address                    |
//   | 16     | 4    | destination     | destination address               |
//   +--------+------+-----------------+-----------------------------------+
//
// UDP header, 8 bytes (network byte order):
//
//   +--------+------+------------------+----------------------------------+
//   | offset | size | field            | content                          |
//   +--------+------+------------------+----------------------------------+
//   | 0      | 2    | source port      |                                  |
//   | 2      | 2    | destination port |                                  |
//   | 4      | 2    | length           | 8 + payload bytes                |
//   | 6      | 2    | checksum         | 0: none (allowed over IPv4)      |
//   +--------+------+------------------+----------------------------------+
#ifndef TOOLS_WIRESHARK_IPV4UDPPACKET_H
#define TOOLS_WIRESHARK_IPV4UDPPACKET_H

#include <cstdint>
#include <vector>

// One end of a UDP flow; the address is a plain number whose most
// significant byte is the first number of the dotted form.
struct UdpEndpoint {
    uint32_t address;
    uint16_t port;
};

// The IPv4 packet that carries `payload` from `source` to `destination`.
// The payload must leave room for the headers in the 16-bit total length
// (at most 65507 bytes).
std::vector<uint8_t> Ipv4UdpPacket(const UdpEndpoint& source,
                                   const UdpEndpoint& destination,
                                   uint16_t identification,
                                   const std::vector<uint8_t>& payload);

#endif
