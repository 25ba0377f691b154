// PcapFile: the classic libpcap file writer (layout in PcapFile.h).
#include "tools/wireshark/PcapFile.h"

namespace {

const uint32_t PcapMagic = 0xA1B2C3D4u;
const uint16_t PcapVersionMajor = 2;
const uint16_t PcapVersionMinor = 4;
const uint32_t PcapSnapLength = 65535;
const uint32_t LinkTypeRawIpv4 = 101;

}  // namespace

// The fields go out in header order, 24 bytes in all; if opening fails, these writes do nothing
// and only Good() reports it.
PcapFile::PcapFile(const std::string& path)
    : out(path, std::ios::binary | std::ios::trunc) {
    WriteU32(PcapMagic);
    WriteU16(PcapVersionMajor);
    WriteU16(PcapVersionMinor);
    WriteU32(0);  // thiszone
    WriteU32(0);  // sigfigs
    WriteU32(PcapSnapLength);
    WriteU32(LinkTypeRawIpv4);
}

void PcapFile::Append(uint32_t seconds, uint32_t microseconds,
                      const std::vector<uint8_t>& packet) {
    // Both length fields get the same count, and the packet's bytes follow the 16-byte record
    // header.
    const uint32_t size = static_cast<uint32_t>(packet.size());
    WriteU32(seconds);
    WriteU32(microseconds);
    WriteU32(size);
    WriteU32(size);
    out.write(reinterpret_cast<const char*>(packet.data()),
              static_cast<std::streamsize>(size));
}

bool PcapFile::Good() {
    // Flushing first makes errors in still-buffered bytes show in the stream state.
    out.flush();
    return out.good();
}

// Low byte first, so 0x0204 becomes 04 02.
void PcapFile::WriteU16(uint16_t v) {
    const char bytes[2] = {static_cast<char>(v & 0xFF),
                           static_cast<char>(v >> 8)};
    out.write(bytes, sizeof bytes);
}

// Low half first, so 0xA1B2C3D4 is written D4 C3 B2 A1.
void PcapFile::WriteU32(uint32_t v) {
    WriteU16(static_cast<uint16_t>(v & 0xFFFF));
    WriteU16(static_cast<uint16_t>(v >> 16));
}
