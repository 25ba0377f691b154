// Announcer: the library run on one set of interface settings: described,
// initialised, its services published, started; and stopped again, for
// good or to be started on new settings (the library takes the settings
// only when it is initialised).
#ifndef NAMERD_ANNOUNCER_H
#define NAMERD_ANNOUNCER_H

#include <vector>

#include "tools/namerd/DaemonOptions.h"
#include "tools/namerd/HostResponder.h"
#include "tools/namerd/LibraryApi.h"
#include "tools/namerd/NetworkFollower.h"

namespace namerd {

class Announcer {
public:
    // Every argument must outlive the announcer; `setup` is handed to the
    // library's callbacks, and its firstInterface is set at each start.
    Announcer(const LibraryApi& library, const DeviceInfo& device,
              const std::vector<ServiceEntry>& services, HostSetup& setup);

    // Starts the library on `interfaces` (at least one), logging each.
    // Returns 0 when it runs; otherwise, with an error line logged and
    // the library stopped, the daemon's exit status: 2 when the services
    // make a hello too large, 1 when the library cannot start.  Does not
    // wait for the boot-up probe.
    int Start(const Announced& interfaces);

    // Stops the library when it runs.
    void Stop();

    bool running() const { return running_; }

private:
    const LibraryApi& library_;
    const DeviceInfo& device_;
    const std::vector<ServiceEntry>& services_;
    HostSetup& setup_;
    bool running_ = false;
};

}  // namespace namerd

#endif
