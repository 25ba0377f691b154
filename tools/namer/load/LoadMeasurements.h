// LoadMeasurements: the runs of `namer load`, which open sockets of their
// own (one per ping in flight and per query port) instead of the tool's
// channel, and their report.
#ifndef TOOLS_NAMER_LOAD_LOADMEASUREMENTS_H
#define TOOLS_NAMER_LOAD_LOADMEASUREMENTS_H

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "tools/namer/load/DatagramPool.h"
#include "tools/namer/load/LoadRun.h"
#include "tools/namer/output/Writer.h"

namespace peer {

// What `namer load` was asked to measure.
struct LoadSettings {
    // The measured target: the device, or an echo server with --echo.
    LoadPlan plan;
    // An echo server on the target's address, measured after it.
    std::optional<uint16_t> baselinePort;
    uint32_t bind = 0;  // local address of every socket
};

// Opens a pool of `sockets` sockets bound to `bind`; null with `error` set
// when that failed.
using PoolOpener = std::function<std::unique_ptr<DatagramPool>(
    size_t sockets, uint32_t bind, std::string& error)>;

// The pools of real UDP sockets.
std::unique_ptr<DatagramPool> OpenUdpPool(size_t sockets, uint32_t bind,
                                          std::string& error);

// Measures the target, then the baseline echo server when one is given,
// each on a pool of its own, and hands the report to `out` (and the ratio
// of their rates); failures go to `err`.  True when every measured target
// answered and no pool failed.
bool RunLoadMeasurements(const LoadSettings& settings, const PoolOpener& open,
                         Writer& out, std::ostream& err);

}  // namespace peer

#endif
