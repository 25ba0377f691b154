// AddressText: the tools' shared address texts, under this tool's names.
#ifndef NAMERD_ADDRESSTEXT_H
#define NAMERD_ADDRESSTEXT_H

#include "tools/common/AddressText.h"

namespace namerd {

using netaddr::FormatIpv4;
using netaddr::FormatMac;
using netaddr::ParseIpv4;
using netaddr::ParseMac;

}  // namespace namerd

#endif
