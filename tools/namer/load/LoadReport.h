// LoadReport: the text and JSON forms of load measurements.
#ifndef TOOLS_NAMER_LOAD_LOADREPORT_H
#define TOOLS_NAMER_LOAD_LOADREPORT_H

#include <iosfwd>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/namer/load/LatencySummary.h"
#include "tools/namer/load/LoadRun.h"

namespace peer {

// One measured target: its role ("device", "echo", "baseline"), where the
// pings went, and the outcome.
struct Measurement {
    std::string role;
    Endpoint target;
    size_t queryPorts = 0;
    LoadResult result;
    LatencySummary latency;
};

// A few indented lines:
//   device 10.77.0.11:1069
//     pings:   5000 sent, 4999 answered, 1 lost (0.020 %), 0 unmatched, 0 send failures
//     rate:    1000 responses/s, 1000.0 us per response
//     latency: p50 0.512 ms, p90 0.730 ms, p99 1.204 ms, max 3.500 ms
//     wake-up: 32 pings after a quiet gap, not in the latency figures (longest 498.120 ms);
//              530 ms in all, 1010 responses/s outside them
//     queries: 1000 sent from 64 ports, 12 hellos received      (flood only)
void PrintMeasurement(const Measurement& measurement, std::ostream& out);

// Keys: target ("A.B.C.D:P"), sent, answered, lost, lossPercent,
// unmatched, sendFailures, responsesPerSecond, microsecondsPerResponse,
// latencyMs {p50, p90, p99, max}, wakeUp {pings, maxMs, ms}, awakeResponsesPerSecond,
// and with a flood queriesSent, queryPorts, hellosReceived.
nlohmann::json MeasurementJson(const Measurement& measurement);

// `rate` of `measured` over that of `baseline` (ResponsesPerSecond, or
// AwakeResponsesPerSecond); 0 when the baseline got no answer.
double RateRatio(const Measurement& measured, const Measurement& baseline,
                 double (LoadResult::*rate)()
                     const = &LoadResult::ResponsesPerSecond);

}  // namespace peer

#endif
