// DeviceDescription: the records that describe this machine to the
// library, built from the options and what was found on the machine.
#ifndef NAMERD_DEVICEDESCRIPTION_H
#define NAMERD_DEVICEDESCRIPTION_H

#include <cstdint>
#include <optional>
#include <string>

#include "tools/namerd/DaemonOptions.h"
#include "tools/namerd/InterfaceDiscovery.h"
#include "zizovedi.h"

namespace namerd {

// The texts must fit their fields (the option checks make sure of it).
DeviceInfo MakeDeviceInfo(const DaemonOptions& options, uint64_t mac,
                          const std::string& text39);

// The interface with its gateway; the address is fixed (autoAddress 0) and
// the settings text empty.
InterfaceInfo MakeInterfaceInfo(const HostInterface& interface,
                                uint32_t gateway);

// This machine's host name, cut to the field of text 39.
std::string HostNameText();

// --mac when given, else the address of the first up, non-loopback
// interface; none when neither exists.
std::optional<uint64_t> ChooseDeviceMac(const DaemonOptions& options);

}  // namespace namerd

#endif
