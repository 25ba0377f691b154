// FakeClock: stand-ins for the monotonic clock that namerd's pacing reads.
#pragma once

#include <chrono>

#include "tools/namerd/SteadyNow.h"

// Moves only when the test says so.
class FakeClock {
public:
    namerd::SteadyNow Now() {
        return [this] { return time_; };
    }
    void Advance(std::chrono::milliseconds step) { time_ += step; }

private:
    namerd::SteadyTime time_{std::chrono::hours(24)};
};

// Each reading is an hour after the one before, so no pause is ever still
// running: for tests of what is checked rather than when.
inline namerd::SteadyNow HourlyClock() {
    return [time = namerd::SteadyTime{}]() mutable {
        return time += std::chrono::hours(1);
    };
}
