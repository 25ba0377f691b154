// LibraryCallbacks: the plain functions the library calls back, bound to
// the daemon's HostSetup.  A callback is handed over only when its part is
// configured, since the library treats a missing callback as "accept every
// credential" or "not supported".
#ifndef NAMERD_LIBRARYCALLBACKS_H
#define NAMERD_LIBRARYCALLBACKS_H

#include "tools/namerd/HostResponder.h"
#include "zizovedi.h"

namespace namerd {

struct LibraryCallbacks {
    HostCommandFn onHostCommand = nullptr;           // with a host hook
    CredentialCheckFn onCheckCredentials = nullptr;  // with a users file
    ApplySettingsFn onApplySettings = nullptr;       // with a settings hook
};

// Makes the callbacks answer from `setup`, which must stay unchanged and
// alive until the library has stopped.  One setup per process at a time.
LibraryCallbacks BindCallbacks(const HostSetup& setup);

}  // namespace namerd

#endif
