// Time: the millisecond tick count, sleeping, and the wrap-safe test of
// whether a tick-count deadline has come.
#ifndef WIN32_TIME_H
#define WIN32_TIME_H

#include <stdint.h>

namespace rt {

// Milliseconds since an arbitrary start (the system's start where the
// platform keeps one); never goes back, wraps at 2^32.
uint32_t TickCount();

// Suspends the calling thread for at least `ms` milliseconds.
void Sleep(uint32_t ms);

// True when the tick count `now` has reached `due`: (now - due) modulo 2^32
// is below 65536.  So the test holds from the due time until 65535 ms after
// it, also across the wrap of the tick count; a deadline checked later than
// that counts as not yet due.
bool DeadlineReached(uint32_t now, uint32_t due);

}  // namespace rt

#endif
