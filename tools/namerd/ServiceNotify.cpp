// ServiceNotify: the messages, through libsystemd.  The status texts are
// made of interface names and addresses, which hold no line break.
#include "tools/namerd/ServiceNotify.h"

#include <systemd/sd-daemon.h>

namespace namerd {

void NotifyReady(const std::string& status) {
    sd_notify(0, ("READY=1\nSTATUS=" + status).c_str());
}

void NotifyStatus(const std::string& status) {
    sd_notify(0, ("STATUS=" + status).c_str());
}

void NotifyStopping() { sd_notify(0, "STOPPING=1"); }

}  // namespace namerd
