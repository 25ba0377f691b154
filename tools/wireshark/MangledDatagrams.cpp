// MangledDatagrams: cut-short and byte-replaced copies (see the header).
#include "tools/wireshark/MangledDatagrams.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Only MagicSize bytes are ever compared, so the array's terminating zero is never read.
const char Magic[] = "ZYLR";
const std::size_t MagicSize = 4;
const uint8_t Replacements[] = {0x00, 0x7F, 0x80, 0xFF};

// For example, 0x7F gives "7f"; the three chars hold the two digits and the terminator.
std::string Hex(uint8_t byte) {
    char text[3];
    std::snprintf(text, sizeof text, "%02x", byte);
    return text;
}

}  // namespace

std::vector<SampleDatagram> MangledDatagrams(
    const std::vector<SampleDatagram>& originals) {
    std::vector<SampleDatagram> mangled;
    for (const SampleDatagram& original : originals) {
        const std::vector<uint8_t>& bytes = original.bytes;
        // Originals shorter than the magic or starting with other bytes, such as an empty
        // datagram, give no copies at all.
        if (bytes.size() < MagicSize ||
            std::memcmp(bytes.data(), Magic, MagicSize) != 0) {
            continue;
        }
        // Sizes run from the bare magic up to one byte short, so a 10-byte original gives six cuts
        // of 4 to 9 bytes and never a whole copy of itself.
        for (std::size_t size = MagicSize; size < bytes.size(); ++size) {
            mangled.push_back(
                {original.name + "/cut-" + std::to_string(size),
                 original.source, original.destination,
                 std::vector<uint8_t>(
                     bytes.begin(),
                     bytes.begin() + static_cast<std::ptrdiff_t>(size))});
        }
        for (std::size_t at = MagicSize; at < bytes.size(); ++at) {
            for (uint8_t replacement : Replacements) {
                // Skipping a byte that already holds the replacement keeps every copy different
                // from its original, so each position gives three or four copies.
                if (bytes[at] == replacement) {
                    continue;
                }
                SampleDatagram copy = {
                    original.name + "/byte-" + std::to_string(at) + "=" +
                        Hex(replacement),
                    original.source, original.destination, bytes};
                copy.bytes[at] = replacement;
                mangled.push_back(copy);
            }
        }
    }
    return mangled;
}
