// PeerText: which texts from a peer namerd hands to a hook.  A hook gets
// them in its environment; a careless hook might still put them in a
// command line or a configuration file, so namerd passes on only texts
// that cannot start an option, a new line or a new setting.
#ifndef NAMERD_PEERTEXT_H
#define NAMERD_PEERTEXT_H

#include <cstddef>
#include <string_view>

namespace namerd {

constexpr size_t PeerNameMax = 15;

// 1 to 15 characters of A-Z, a-z, 0-9, '.', '_' and '-', not starting
// with '-'.
bool IsAcceptedPeerName(std::string_view name);

// Printable ASCII (0x20 to 0x7E) only; may be empty.
bool IsPrintableText(std::string_view text);

}  // namespace namerd

#endif
