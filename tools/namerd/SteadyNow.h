// SteadyNow: the monotonic clock as a value, so that tests can stand in
// for time.
#ifndef NAMERD_STEADYNOW_H
#define NAMERD_STEADYNOW_H

#include <chrono>
#include <functional>

namespace namerd {

using SteadyTime = std::chrono::steady_clock::time_point;
using SteadyNow = std::function<SteadyTime()>;

}  // namespace namerd

#endif
