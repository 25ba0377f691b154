// LoadCommandLine: the options of `namer load`.
//
//   namer load MAC --target ADDR [--port P] [--echo | --baseline-port P]
//              [--window N] [--duration S] [--warmup S] [--timeout S]
//              [--queries-per-second Q [--query-ports P]] [--bind ADDR] [--json]
#ifndef NAMER_TOOL_LOADCOMMANDLINE_H
#define NAMER_TOOL_LOADCOMMANDLINE_H

#include <cstdint>
#include <iosfwd>
#include <optional>

#include "tools/namer/LoadRun.h"

namespace peer {

struct LoadSettings {
    LoadPlan
        plan;  // the measured target: the device, or an echo server with --echo
    std::optional<uint16_t>
        baselinePort;  // echo server on the target's address, measured after it
    uint32_t bind = 0;  // local address of every socket
    bool json = false;
};

struct LoadParse {
    std::optional<LoadSettings> settings;  // set when the load is to run
    int exitCode = 0;  // otherwise: how to exit (CommandLine.h)
};

// Parses the words after "load" (`argv[0]` is "load").  --help prints to
// `out` and gives exit code 0; a usage error prints to `err` and gives 2.
LoadParse ParseLoadCommandLine(int argc, const char* const argv[],
                               std::ostream& out, std::ostream& err);

}  // namespace peer

#endif
