// Time on Windows: the system's tick count and sleep.
#include "win32/Time.h"

#include <windows.h>

namespace rt {

uint32_t TickCount() { return GetTickCount(); }

void Sleep(uint32_t ms) { ::Sleep(ms); }

}  // namespace rt
