// ServiceNotify: namerd's state for the service manager (sd_notify(3)), so
// that a unit of Type=notify counts namerd as started only once it
// announces, and "systemctl status" shows what it announces.  Without a
// service manager ($NOTIFY_SOCKET unset) nothing is sent.
#ifndef NAMERD_SERVICENOTIFY_H
#define NAMERD_SERVICENOTIFY_H

#include <string>

namespace namerd {

// The library has started and finished its boot-up probe.
void NotifyReady(const std::string& status);

// What namerd does now, e.g. after a restart for new settings.
void NotifyStatus(const std::string& status);

// namerd is stopping.
void NotifyStopping();

}  // namespace namerd

#endif
