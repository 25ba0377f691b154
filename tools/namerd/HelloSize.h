// HelloSize: the size of the hello datagram that the library builds for
// one interface from what namerd hands it (the interface's name, address
// and settings, the device's type and texts, the service list), worked out
// before the start.  The library reports a hello that it cannot send only
// to its own log, which reaches no host, so namerd refuses services that
// would make a hello too large.
#ifndef NAMERD_HELLOSIZE_H
#define NAMERD_HELLOSIZE_H

#include <cstddef>
#include <vector>

#include "namer/wire/Packet.h"
#include "tools/namerd/DaemonOptions.h"
#include "zizovedi.h"

namespace namerd {

// The library's receive buffer: the largest datagram a device takes in.
constexpr size_t HelloMax = PacketMaximumSize;

// Bytes of the hello datagram, header included.  With no service, the
// hello carries no service list.
size_t HelloSize(const DeviceInfo& device, const InterfaceInfo& interface,
                 const std::vector<ServiceEntry>& services);

}  // namespace namerd

#endif
