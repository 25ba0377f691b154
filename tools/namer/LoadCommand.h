// LoadCommand: `namer load`, which opens its own sockets (one per ping in
// flight and per query port) instead of the tool's single channel.
#ifndef NAMER_TOOL_LOADCOMMAND_H
#define NAMER_TOOL_LOADCOMMAND_H

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "tools/namer/DatagramPool.h"
#include "tools/namer/LoadCommandLine.h"

namespace peer {

// Whether the command line names `namer load` (its first word is "load").
bool IsLoadCommand(int argc, const char* const argv[]);

// Parses the command line from "load" on, runs it on real sockets, prints
// the report; returns the process exit code.
int RunLoadCommand(int argc, const char* const argv[], std::ostream& out,
                   std::ostream& err);

// Opens a pool of `sockets` sockets bound to `bind`; null with `error` set
// when that failed.
using PoolOpener = std::function<std::unique_ptr<DatagramPool>(
    size_t sockets, uint32_t bind, std::string& error)>;

// Measures the target, then the baseline echo server when one is given,
// each on a pool of its own, and prints them (and the ratio of their
// rates).  ExitSuccess when every measured target answered and no pool
// failed, otherwise ExitFailure.
int RunLoadMeasurements(const LoadSettings& settings, const PoolOpener& open,
                        std::ostream& out, std::ostream& err);

}  // namespace peer

#endif
