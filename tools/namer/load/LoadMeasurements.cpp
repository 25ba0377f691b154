// LoadMeasurements: the measurement runs and their report.
#include "tools/namer/load/LoadMeasurements.h"

#include <cstdio>
#include <ostream>
#include <sstream>
#include <vector>

#include "tools/namer/load/LoadReport.h"
#include "tools/namer/load/UdpSocketPool.h"
#include "tools/namer/output/DeviceRecord.h"
#include "tools/namer/peer/AddressText.h"

namespace peer {

namespace {

// %g prints a short form such as "0.5 s" or "10 s" for the text heading.
std::string Seconds(Clock::duration duration) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s",
                  std::chrono::duration<double>(duration).count());
    return text;
}

// Runs one plan; false (with a message) when its sockets could not be opened.
bool Measure(const std::string& role, const LoadPlan& plan, uint32_t bind,
             const PoolOpener& open, Measurement& measurement,
             std::ostream& err) {
    std::string error;
    // The first `window` sockets carry pings and the rest carry queries, the layout that RunLoad
    // expects of its pool.
    std::unique_ptr<DatagramPool> pool =
        open(plan.window + plan.queryPorts, bind, error);
    if (!pool) {
        err << "namer load: cannot open " << plan.window + plan.queryPorts
            << " UDP sockets on " << FormatIpv4(bind) << ": " << error << '\n';
        return false;
    }
    // These fields are set only once the pool has opened; on failure `measurement` is left
    // untouched.
    measurement.role = role;
    measurement.target = plan.target;
    measurement.queryPorts = plan.queryPorts;
    // RunLoad blocks through the warm-up, the duration and the wait for the last pings. The pool
    // is released when Measure returns, before any next measurement opens its own.
    measurement.result = RunLoad(*pool, plan);
    // SummarizeLatencies reorders result.latencies in place; nothing later depends on their order.
    measurement.latency = SummarizeLatencies(measurement.result.latencies);
    return true;
}

// A pool failure is reported ahead of a lack of answers, because the failure can be the reason no
// answer came.
bool Succeeded(const Measurement& measurement, std::ostream& err) {
    if (measurement.result.poolFailed) {
        err << "namer load: the sockets failed while measuring "
            << measurement.role << '\n';
        return false;
    }
    if (measurement.result.answered == 0) {
        err << "namer load: no answer from the " << measurement.role << " at "
            << FormatIpv4(measurement.target.address) << ":"
            << measurement.target.port << '\n';
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<DatagramPool> OpenUdpPool(size_t sockets, uint32_t bind,
                                          std::string& error) {
    auto pool = std::make_unique<UdpSocketPool>();
    if (!pool->Open(sockets, bind, error)) return nullptr;
    return pool;
}

bool RunLoadMeasurements(const LoadSettings& settings, const PoolOpener& open,
                         Writer& out, std::ostream& err) {
    const LoadPlan& plan = settings.plan;
    // Index 0 is always the measured target, and index 1, present only with a baseline port, is
    // the baseline. The ratio step below relies on that order.
    std::vector<Measurement> measurements(1);
    // The role names the target's JSON key: "echo" when the plan measures an echo server,
    // otherwise "device".
    if (!Measure(plan.echo ? "echo" : "device", plan, settings.bind, open,
                 measurements[0], err))
        return false;
    if (settings.baselinePort) {
        // The baseline copies every plan setting, including window, times and query flood, and
        // changes only the port and echo mode. The two runs therefore differ only in what answers
        // them.
        LoadPlan baseline = plan;
        baseline.target.port = *settings.baselinePort;
        baseline.echo = true;
        measurements.emplace_back();
        // If the baseline's sockets cannot be opened, this returns before anything is written, so
        // the target's finished measurement is not reported either.
        if (!Measure("baseline", baseline, settings.bind, open, measurements[1],
                     err))
            return false;
    }

    // The report is written even for a run that got no answer or whose pool failed. Those failures
    // are printed to `err` after End, and they only decide the return value.
    out.Start("load", ResultShape{false, true, {}});
    out.Attr("mac", FormatMac(plan.mac));
    out.Attr("window", plan.window);
    out.Attr("durationSeconds",
             std::chrono::duration<double>(plan.duration).count());
    out.Attr("warmupSeconds",
             std::chrono::duration<double>(plan.warmup).count());
    out.Attr("timeoutSeconds",
             std::chrono::duration<double>(plan.timeout).count());
    std::ostringstream heading;
    heading << "namer load: " << FormatMac(plan.mac) << ", window "
            << plan.window << ", " << Seconds(plan.duration)
            << " counted after a " << Seconds(plan.warmup)
            << " warm-up, timeout " << Seconds(plan.timeout);
    out.Text(heading.str());
    for (const Measurement& measurement : measurements) {
        out.Attr(measurement.role, MeasurementJson(measurement));
        std::ostringstream text;
        PrintMeasurement(measurement, text);
        std::string lines = text.str();
        // PrintMeasurement ends every line with a newline; only the last one is removed, so each
        // block reaches Text without a trailing newline.
        if (!lines.empty() && lines.back() == '\n') lines.pop_back();
        out.Text(lines);
    }
    if (measurements.size() == 2) {
        // For example, 900 responses/s from the device against 1000 from the baseline gives 0.900.
        // RateRatio gives 0 when the baseline rate is 0.
        const double ratio = RateRatio(measurements[0], measurements[1]);
        const double awake = RateRatio(measurements[0], measurements[1],
                                       &LoadResult::AwakeResponsesPerSecond);
        out.Attr("ratio", ratio);
        out.Attr("awakeRatio", awake);
        char text[96];
        std::snprintf(text, sizeof text, "%.3f, outside wake-ups %.3f", ratio,
                      awake);
        out.Text(std::string("ratio device/baseline (responses per second): ") +
                 text);
    }
    out.End();
    bool ok = true;
    for (const Measurement& measurement : measurements)
        ok = Succeeded(measurement, err) && ok;
    return ok;
}

}  // namespace peer
