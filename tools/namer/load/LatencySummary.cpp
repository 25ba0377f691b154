// LatencySummary: nearest-rank selection with nth_element.
#include "tools/namer/load/LatencySummary.h"

#include <algorithm>

namespace peer {

namespace {

// The sample of rank ceil(percent / 100 * n), counted from 1.
Clock::duration Percentile(std::vector<Clock::duration>& samples,
                           unsigned percent) {
    const size_t n = samples.size();
    // (n * percent + 99) / 100 is the integer ceiling of the rank. For example, n = 10 and percent
    // = 90 give (900 + 99) / 100 = 9, the ninth smallest sample.
    const size_t rank = std::max<size_t>(1, (n * percent + 99) / 100);
    const auto at = samples.begin() + static_cast<long>(rank - 1);
    // nth_element only partly reorders the vector. The later calls work on that reordered vector,
    // which does not change the value a rank selects.
    std::nth_element(samples.begin(), at, samples.end());
    return *at;
}

}  // namespace

LatencySummary SummarizeLatencies(std::vector<Clock::duration>& samples) {
    LatencySummary summary;
    // Returning early for no samples keeps Percentile from indexing an empty vector.
    if (samples.empty()) return summary;
    summary.p50 = Percentile(samples, 50);
    summary.p90 = Percentile(samples, 90);
    summary.p99 = Percentile(samples, 99);
    summary.max = *std::max_element(samples.begin(), samples.end());
    return summary;
}

}  // namespace peer
