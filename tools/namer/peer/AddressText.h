// AddressText: the tools' shared address texts, under this tool's names.
#ifndef TOOLS_NAMER_PEER_ADDRESSTEXT_H
#define TOOLS_NAMER_PEER_ADDRESSTEXT_H

#include "tools/common/AddressText.h"

namespace peer {

using netaddr::FormatIpv4;
using netaddr::FormatMac;
using netaddr::ParseIpv4;
using netaddr::ParseMac;

}  // namespace peer

#endif
