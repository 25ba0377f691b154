// LoadReport: formatting of load measurements.
#include "tools/namer/load/LoadReport.h"

#include <cmath>
#include <cstdio>
#include <ostream>

#include "tools/namer/peer/AddressText.h"

namespace peer {

namespace {

// For example, 512 microseconds become 0.512.
double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double MicrosecondsPerResponse(const LoadResult& result) {
    const double rate = result.ResponsesPerSecond();
    // The inverse of the rate: 1000 responses/s gives 1000 us per response. A rate of 0 gives 0
    // rather than a division by zero.
    return rate > 0 ? 1e6 / rate : 0.0;
}

std::string EndpointText(Endpoint endpoint) {
    return FormatIpv4(endpoint.address) + ":" + std::to_string(endpoint.port);
}

// Rounded for print: JSON readers get the figures that the text shows.
double Rounded(double value, int decimals) {
    // For example, 0.0204 at 3 decimals becomes round(20.4) / 1000 = 0.020, the same figure that
    // "%.3f" prints.
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// Every argument is passed as a double whether or not the format uses it, so the format may
// contain up to four conversions, all for doubles. snprintf truncates any output beyond 159
// characters.
std::string Format(const char* format, double a, double b = 0, double c = 0,
                   double d = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

}  // namespace

void PrintMeasurement(const Measurement& m, std::ostream& out) {
    const LoadResult& r = m.result;
    out << m.role << ' ' << EndpointText(m.target) << '\n';
    out << "  pings:   " << r.sent << " sent, " << r.answered << " answered, "
        << r.lost << " lost (" << Format("%.3f", r.LossPercent()) << " %), "
        << r.unmatched << " unmatched, " << r.sendFailures
        << " send failures\n";
    out << "  rate:    "
        << Format("%.0f responses/s, %.1f us per response",
                  r.ResponsesPerSecond(), MicrosecondsPerResponse(r))
        << '\n';
    out << "  latency: "
        << Format("p50 %.3f ms, p90 %.3f ms, p99 %.3f ms, max %.3f ms",
                  Milliseconds(m.latency.p50), Milliseconds(m.latency.p90),
                  Milliseconds(m.latency.p99), Milliseconds(m.latency.max))
        << '\n';
    // The wake-up line appears only when some counted answer belonged to a wake-up burst.
    if (r.wakeUpPings > 0)
        out << "  wake-up: " << r.wakeUpPings
            << " pings after a quiet gap, not in the latency figures (longest "
            << Format("%.3f ms); %.0f ms in all, ", Milliseconds(r.wakeUpMax),
                      Milliseconds(r.wakeUpTime))
            << Format("%.0f responses/s outside them",
                      r.AwakeResponsesPerSecond())
            << '\n';
    // The query line appears only for a pool with query ports.
    if (m.queryPorts > 0)
        out << "  queries: " << r.queriesSent << " sent from " << m.queryPorts
            << " ports, " << r.hellosReceived << " hellos received\n";
    // When the pool failed, the counts above cover only the run up to the failure.
    if (r.poolFailed) out << "  (the sockets failed; the run ended early)\n";
}

nlohmann::json MeasurementJson(const Measurement& m) {
    const LoadResult& r = m.result;
    // Each figure is rounded to the decimals that the text form prints.
    nlohmann::json json = {
        {"target", EndpointText(m.target)},
        {"sent", r.sent},
        {"answered", r.answered},
        {"lost", r.lost},
        {"lossPercent", Rounded(r.LossPercent(), 3)},
        {"unmatched", r.unmatched},
        {"sendFailures", r.sendFailures},
        {"responsesPerSecond", Rounded(r.ResponsesPerSecond(), 1)},
        {"microsecondsPerResponse", Rounded(MicrosecondsPerResponse(r), 2)},
        {"latencyMs",
         {{"p50", Rounded(Milliseconds(m.latency.p50), 3)},
          {"p90", Rounded(Milliseconds(m.latency.p90), 3)},
          {"p99", Rounded(Milliseconds(m.latency.p99), 3)},
          {"max", Rounded(Milliseconds(m.latency.max), 3)}}},
        {"wakeUp",
         {{"pings", r.wakeUpPings},
          {"maxMs", Rounded(Milliseconds(r.wakeUpMax), 3)},
          {"ms", Rounded(Milliseconds(r.wakeUpTime), 3)}}},
        {"awakeResponsesPerSecond", Rounded(r.AwakeResponsesPerSecond(), 1)},
        {"socketsFailed", r.poolFailed}};
    // Without query ports, these keys are left out rather than written as zero.
    if (m.queryPorts > 0) {
        json["queriesSent"] = r.queriesSent;
        json["queryPorts"] = m.queryPorts;
        json["hellosReceived"] = r.hellosReceived;
    }
    return json;
}

double RateRatio(const Measurement& measured, const Measurement& baseline,
                 double (LoadResult::*rate)() const) {
    // Calls the chosen member function through the pointer on both results. For example, a
    // baseline of 1000 responses/s and a measured 900 give 0.9.
    const double base = (baseline.result.*rate)();
    return base > 0 ? (measured.result.*rate)() / base : 0.0;
}

}  // namespace peer
