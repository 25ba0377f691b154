// NumberText: the plain decimal numbers of the command line (command
// numbers, record and device types).
#ifndef TOOLS_NAMER_PEER_NUMBERTEXT_H
#define TOOLS_NAMER_PEER_NUMBERTEXT_H

#include <cstdint>
#include <optional>
#include <string>

namespace peer {

// Decimal digits only (no sign, no spaces), at most `limit`.
std::optional<uint32_t> ParseDecimal(const std::string& text, uint32_t limit);

}  // namespace peer

#endif
