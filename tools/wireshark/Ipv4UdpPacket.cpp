// Ipv4UdpPacket: IPv4 and UDP framing of a datagram (layout in the header).
#include "tools/wireshark/Ipv4UdpPacket.h"

#include <cstddef>

namespace {

const std::size_t Ipv4HeaderSize = 20;
const std::size_t UdpHeaderSize = 8;
const std::size_t ChecksumOffset = 10;

// Writes the most significant byte first, the network byte order of every header field.
void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, static_cast<uint16_t>(v >> 16));
    PutU16(out, static_cast<uint16_t>(v & 0xFFFF));
}

// The internet checksum of the first `size` bytes of `bytes`.
uint16_t InternetChecksum(const std::vector<uint8_t>& bytes, std::size_t size) {
    uint32_t sum = 0;
    // Sums the bytes as 16-bit big-endian words; here it is called only on the 20-byte header, an
    // even size.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        sum += static_cast<uint32_t>(bytes[i] << 8 | bytes[i + 1]);
    }
    // Folds carries back into the low 16 bits: 0x2B3C5 becomes 0xB3C5 + 0x2 = 0xB3C7. It loops
    // because a fold can carry again.
    while (sum >> 16) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    // The complement of the folded sum; the checksum field is still 0 while summing, so a receiver
    // that sums the finished header gets 0xFFFF.
    return static_cast<uint16_t>(~sum & 0xFFFF);
}

}  // namespace

std::vector<uint8_t> Ipv4UdpPacket(const UdpEndpoint& source,
                                   const UdpEndpoint& destination,
                                   uint16_t identification,
                                   const std::vector<uint8_t>& payload) {
    // A 100-byte payload gives udpLength 108 and an IPv4 total length of 128.
    const uint16_t udpLength =
        static_cast<uint16_t>(UdpHeaderSize + payload.size());
    std::vector<uint8_t> packet;
    packet.reserve(Ipv4HeaderSize + udpLength);

    packet.push_back(0x45);
    packet.push_back(0x00);
    PutU16(packet, static_cast<uint16_t>(Ipv4HeaderSize + udpLength));
    PutU16(packet, identification);
    PutU16(packet, 0x4000);
    packet.push_back(64);
    packet.push_back(17);
    PutU16(packet, 0);  // checksum, filled in below
    PutU32(packet, source.address);
    PutU32(packet, destination.address);
    // The checksum is taken once the destination, the header's last field, is in place and before
    // any UDP byte follows, so it covers exactly the 20 header bytes.
    const uint16_t checksum = InternetChecksum(packet, Ipv4HeaderSize);
    packet[ChecksumOffset] = static_cast<uint8_t>(checksum >> 8);
    packet[ChecksumOffset + 1] = static_cast<uint8_t>(checksum & 0xFF);

    PutU16(packet, source.port);
    PutU16(packet, destination.port);
    PutU16(packet, udpLength);
    // No UDP checksum is computed; 0 marks it as absent.
    PutU16(packet, 0);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}
