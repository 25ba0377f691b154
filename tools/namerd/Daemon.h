// Daemon: one run of the host: describe this machine, start the library,
// wait for its boot-up probe and tell the service manager, serve until
// SIGINT or SIGTERM, stop.
#ifndef NAMERD_DAEMON_H
#define NAMERD_DAEMON_H

#include "tools/namerd/DaemonOptions.h"
#include "tools/namerd/LibraryApi.h"

namespace namerd {

// Returns the exit status: 0 after a stop signal, 1 when serving could not
// begin or go on (a restart for new settings failed), 2 for a bad users
// file, interface name or service list.  While it serves it follows the
// network: new settings of the announced interfaces restart the library
// (NetworkFollower.h).  Until
// the library starts, SIGINT and SIGTERM end the process at once, however
// long the preparation takes; from then on they stop it cleanly.  Must be
// called before the process has other threads: just before the start it
// blocks the stop signals for every thread it and the library create.
int RunDaemon(const DaemonOptions& options, const LibraryApi& library);

}  // namespace namerd

#endif
