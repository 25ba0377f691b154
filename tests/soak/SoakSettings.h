// SoakSettings: how long the soak runs.  The defaults keep a CTest run
// short; a deep run sets the environment variables
//   NAMER_SOAK_CYCLES   start/stop cycles           (default 300)
//   NAMER_SOAK_SECONDS  seconds of mixed traffic    (default 4)
#pragma once

#include <cstdlib>

namespace soak {

inline long FromEnvironment(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return (*end == 0 && value > 0) ? value : fallback;
}

inline long Cycles() { return FromEnvironment("NAMER_SOAK_CYCLES", 300); }
inline long TrafficSeconds() {
    return FromEnvironment("NAMER_SOAK_SECONDS", 4);
}

}  // namespace soak
