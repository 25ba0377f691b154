// Daemon: one run of the host: describe this machine, start the library,
// wait for its boot-up probe, serve until SIGINT or SIGTERM, stop.
#ifndef NAMERD_DAEMON_H
#define NAMERD_DAEMON_H

#include "tools/namerd/DaemonOptions.h"

namespace namerd {

// Returns the exit status: 0 after a stop signal, 1 when serving could not
// begin, 2 for a bad users file or interface name.  Must be called before
// the process has other threads: it blocks the stop signals for every
// thread it and the library create.
int RunDaemon(const DaemonOptions& options);

}  // namespace namerd

#endif
