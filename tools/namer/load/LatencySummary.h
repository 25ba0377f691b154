// LatencySummary: percentiles of measured round-trip times.
#ifndef TOOLS_NAMER_LOAD_LATENCYSUMMARY_H
#define TOOLS_NAMER_LOAD_LATENCYSUMMARY_H

#include <vector>

#include "tools/namer/peer/DatagramChannel.h"

namespace peer {

struct LatencySummary {
    Clock::duration p50{};
    Clock::duration p90{};
    Clock::duration p99{};
    Clock::duration max{};
};

// Nearest-rank percentiles: pN is the smallest sample that at least N % of
// the samples do not exceed.  All zero for no samples.  Reorders `samples`;
// costs a few linear selection passes, no sort.
LatencySummary SummarizeLatencies(std::vector<Clock::duration>& samples);

}  // namespace peer

#endif
