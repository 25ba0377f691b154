// ServiceTargets: the services the devices announce, as scrape targets
// for Prometheus' HTTP service discovery (/targets of `namer watch
// --listen`): a JSON array with one target group per service of each
// device that has a port,
//
//   [{"targets": ["10.0.0.5:80"],
//     "labels": {"__meta_namer_mac": "02:...", "__meta_namer_service": "http",
//                "__meta_namer_interface": "eth0", "__meta_namer_state": "seen",
//                "__meta_namer_address": ..., "__meta_namer_name": ...,
//                "__meta_namer_type": ..., "__meta_namer_text37".."40": ...}}]
//
// The target's address is the one the device announces (the sender's when
// it announces none).  Texts and service names are written as the table
// prints them; the JSON is ASCII only.
#ifndef TOOLS_NAMER_OUTPUT_SERVICETARGETS_H
#define TOOLS_NAMER_OUTPUT_SERVICETARGETS_H

#include <string>

#include "tools/namer/output/PresenceSnapshot.h"

namespace peer {

std::string ServiceTargetsJson(const PresenceSnapshot& snapshot);

}  // namespace peer

#endif
