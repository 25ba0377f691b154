// Time: the platform-free deadline test.
#include "win32/Time.h"

namespace rt {

namespace {

// Width of the window after a due time in which DeadlineReached holds.
const uint32_t DeadlineWindowMs = 65536;

}  // namespace

bool DeadlineReached(uint32_t now, uint32_t due) {
    return static_cast<uint32_t>(now - due) < DeadlineWindowMs;
}

}  // namespace rt
