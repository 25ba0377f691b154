// LoadCommand: the measurement runs of `namer load` and their report.
#include "tools/namer/LoadCommand.h"

#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

#include "tools/namer/AddressText.h"
#include "tools/namer/CommandLine.h"
#include "tools/namer/DeviceDescription.h"
#include "tools/namer/LoadReport.h"
#include "tools/namer/UdpSocketPool.h"

namespace peer {

namespace {

// The default PoolOpener that RunLoadCommand passes on; it hands the pool back as a DatagramPool,
// or null when Open fails, with `error` as Open left it.
std::unique_ptr<DatagramPool> OpenUdpPool(size_t sockets, uint32_t bind,
                                          std::string& error) {
    auto pool = std::make_unique<UdpSocketPool>();
    if (!pool->Open(sockets, bind, error)) return nullptr;
    return pool;
}

// Writes the duration in seconds with "%g", so 1.5 s prints as "1.5 s" and 250 ms as "0.25 s".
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
    // One socket per ping in flight plus one per query port: window 16 with 64 query ports opens
    // 80 sockets, and with no queries queryPorts is 0 (see Convert), so only the window's 16 are
    // opened.
    std::unique_ptr<DatagramPool> pool =
        open(plan.window + plan.queryPorts, bind, error);
    if (!pool) {
        err << "namer load: cannot open " << plan.window + plan.queryPorts
            << " UDP sockets on " << FormatIpv4(bind) << ": " << error << '\n';
        return false;
    }
    // Role and target are copied before the run so the report and Succeeded can name what was
    // measured.
    measurement.role = role;
    measurement.target = plan.target;
    measurement.queryPorts = plan.queryPorts;
    measurement.result = RunLoad(*pool, plan);
    measurement.latency = SummarizeLatencies(measurement.result.latencies);
    return true;
}

// Checked only after the report is printed; a failed pool is tested first so that it is not
// reported as "no answer".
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

bool IsLoadCommand(int argc, const char* const argv[]) {
    return argc >= 2 && std::strcmp(argv[1], "load") == 0;
}

int RunLoadCommand(int argc, const char* const argv[], std::ostream& out,
                   std::ostream& err) {
    const LoadParse parsed = ParseLoadCommandLine(argc - 1, argv + 1, out, err);
    if (!parsed.settings) return parsed.exitCode;
    return RunLoadMeasurements(*parsed.settings, OpenUdpPool, out, err);
}

int RunLoadMeasurements(const LoadSettings& settings, const PoolOpener& open,
                        std::ostream& out, std::ostream& err) {
    const LoadPlan& plan = settings.plan;
    // The first measurement is always the plan's own target; the ratios put it over the baseline.
    std::vector<Measurement> measurements(1);
    if (!Measure(plan.echo ? "echo" : "device", plan, settings.bind, open,
                 measurements[0], err))
        return ExitFailure;
    if (settings.baselinePort) {
        // The baseline copy keeps window, timing and MAC and changes only the port and the echo
        // flag; the command line excludes --queries-per-second with --baseline-port, so the copy
        // opens no query sockets.
        LoadPlan baseline = plan;
        baseline.target.port = *settings.baselinePort;
        baseline.echo = true;
        // The element is added before Measure fills measurements[1]; an early return leaves it
        // half filled but unprinted.
        measurements.emplace_back();
        if (!Measure("baseline", baseline, settings.bind, open, measurements[1],
                     err))
            return ExitFailure;
    }

    if (settings.json) {
        nlohmann::json report = {
            {"mac", FormatMac(plan.mac)},
            {"window", plan.window},
            {"durationSeconds",
             std::chrono::duration<double>(plan.duration).count()},
            {"warmupSeconds",
             std::chrono::duration<double>(plan.warmup).count()},
            {"timeoutSeconds",
             std::chrono::duration<double>(plan.timeout).count()}};
        // Each measurement goes under its role name: "device" or "echo", and "baseline" when there
        // is one.
        for (const Measurement& measurement : measurements)
            report[measurement.role] = MeasurementJson(measurement);
        // Both ratios exist only with a baseline: the plain rate ratio and the ratio of
        // AwakeResponsesPerSecond.
        if (measurements.size() == 2) {
            report["ratio"] = RateRatio(measurements[0], measurements[1]);
            report["awakeRatio"] =
                RateRatio(measurements[0], measurements[1],
                          &LoadResult::AwakeResponsesPerSecond);
        }
        out << JsonText(report, 2) << '\n';
    } else {
        out << "namer load: " << FormatMac(plan.mac) << ", window "
            << plan.window << ", " << Seconds(plan.duration)
            << " counted after a " << Seconds(plan.warmup)
            << " warm-up, timeout " << Seconds(plan.timeout) << '\n';
        for (const Measurement& measurement : measurements)
            PrintMeasurement(measurement, out);
        if (measurements.size() == 2) {
            char ratio[96];
            std::snprintf(ratio, sizeof ratio, "%.3f, outside wake-ups %.3f",
                          RateRatio(measurements[0], measurements[1]),
                          RateRatio(measurements[0], measurements[1],
                                    &LoadResult::AwakeResponsesPerSecond));
            out << "ratio device/baseline (responses per second): " << ratio
                << '\n';
        }
    }
    bool ok = true;
    // `ok` comes second in the && so Succeeded runs for every measurement and each failure gets
    // its own message.
    for (const Measurement& measurement : measurements)
        ok = Succeeded(measurement, err) && ok;
    return ok ? ExitSuccess : ExitFailure;
}

}  // namespace peer
