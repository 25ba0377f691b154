// PcapFile: a capture file in the classic libpcap format, written packet by
// packet, whose packets are raw IPv4 datagrams (no link-layer header).
//
// Global header, once at the start (all fields little-endian):
//
//   +--------+------+---------------+------------------------------------+
//   | offset | size | field         | content                            |
//   +--------+------+---------------+------------------------------------+
//   | 0      | 4    | magic         | A1B2C3D4 (microsecond timestamps)  |
//   | 4      | 2    | version major | 2                                  |
//   | 6      | 2    | version minor | 4                                  |
//   | 8      | 4    | thiszone      | 0 (timestamps are UTC)             |
//   | 12     | 4    | sigfigs       | 0                                  |
//   | 16     | 4    | snaplen       | 65535                              |
//   | 20     | 4    | network       | 101, LINKTYPE_RAW: raw IPv4        |
//   +--------+------+---------------+------------------------------------+
//
// Record header, before each packet's bytes (little-endian):
//
//   +--------+------+----------+-----------------------------------------+
//   | offset | size | field    | content                                 |
//   +--------+------+----------+-----------------------------------------+
//   | 0      | 4    | ts_sec   | seconds since 1970-01-01 00:00 UTC      |
//   | 4      | 4    | ts_usec  | microseconds within that second         |
//   | 8      | 4    | incl_len | bytes of the packet stored in the file  |
//   | 12     | 4    | orig_len | bytes of the packet on the wire         |
//   +--------+------+----------+-----------------------------------------+
//
// Packets are stored whole: incl_len equals orig_len.
#ifndef TOOLS_WIRESHARK_PCAPFILE_H
#define TOOLS_WIRESHARK_PCAPFILE_H

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class PcapFile {
public:
    // Creates (or truncates) the file at `path` and writes the global header.
    explicit PcapFile(const std::string& path);

    // Appends one packet with its capture time.
    void Append(uint32_t seconds, uint32_t microseconds,
                const std::vector<uint8_t>& packet);

    // Whether every write so far reached the file; call after the last
    // Append, since the stream buffers.
    bool Good();

private:
    std::ofstream out;

    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
};

#endif
