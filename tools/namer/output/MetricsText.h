// MetricsText: the devices present, as Prometheus reads them: the text
// exposition format, version 0.0.4, of /metrics of `namer watch --listen`.
//
//   namer_device_up{mac,interface}                       1, or 0 when silent
//   namer_device_info{mac,interface,address,name,type,text37..text40} 1
//   namer_device_last_heard_timestamp_seconds{mac,interface}
//   namer_device_duplicate_address{mac,interface}        1 when another
//                                                        device reports it
//   namer_queries_sent_total, namer_announcements_received_total,
//   namer_announcements_left_out_total                   counters
//   namer_build_info{version}                            1
//
// `interface` is the local interface the device was heard on, `name` the
// device's own interface name.  Device texts are written as the table
// prints them (printable ASCII, other bytes as \xNN), so that a label
// holds no control and stays within a few times MaxKeptText bytes.
#ifndef TOOLS_NAMER_OUTPUT_METRICSTEXT_H
#define TOOLS_NAMER_OUTPUT_METRICSTEXT_H

#include <string>

#include "tools/namer/output/PresenceSnapshot.h"

namespace peer {

// The Content-Type the text is served with.
constexpr const char* MetricsContentType = "text/plain; version=0.0.4";

// `raw` as the inside of a quoted label value: a backslash, a double quote
// and a line feed escaped as \\, \" and \n, every other byte as it is.
std::string LabelValueText(const std::string& raw);

// The whole exposition of `snapshot`, `version` being this build's.
std::string MetricsText(const PresenceSnapshot& snapshot,
                        const std::string& version);

}  // namespace peer

#endif
