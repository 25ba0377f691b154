// SocketUseGate: a user announces itself before it looks at the gate, and
// `ShutAndDrain` shuts the gate before it counts the users.  Both sides use
// sequentially consistent operations, so at least one of them sees the
// other: either the user sees the gate shut and backs out, or the closer
// sees the user and waits for it.
#include "win32/dll/SocketUseGate.h"

#include "win32/Time.h"

void SocketUseGate::Open() { shut.store(false); }

void SocketUseGate::ShutAndDrain() {
    shut.store(true);
    while (usesInside.load() != 0) rt::Sleep(1);
}

bool SocketUseGate::Enter() {
    usesInside.fetch_add(1);
    if (!shut.load()) return true;
    usesInside.fetch_sub(1);
    return false;
}

void SocketUseGate::Leave() { usesInside.fetch_sub(1); }
