// CommandLine: the tool's command line, its help texts and its checks.
//
//   namer discover [--type N[/SUB]] [--text37 T] .. [--text40 T] [--rounds N]
//   namer ping MAC [--count N] [--interval S] [--retries R]
//   namer get MAC TYPE...
//   namer set-ip MAC (--dhcp | --address A --netmask M [--gateway G] [--extra E])
//                [--name N] [--settings-text T] [--notify] [--force] [--wait S]
//                [--user U (--password P | --password-file F)]
//   namer status MAC        namer action MAC [--user U ...]
//   namer supports MAC CMD
//   namer watch [--table] [--age S] [--query-every S] [--count N] [--duration S]
//   namer apply (PLAN | --range A-B --netmask M [--gateway G] [--match N[/SUB]])
//               [--dry-run] [--jobs N] [--wait S] [--force] [--user U ...]
//   namer discover --plan   (the devices as a plan to edit, see Plan.h)
// Every command that prints results takes --format table|json|csv (--json
// is --format json; see OutputFormat.h).  Every command that sends takes
// --target ADDR, --timeout S and --bind ADDR;
// every command takes --interface NAME (repeatable); the commands addressed
// to one device take --retries R and --broadcast-reply.
#ifndef NAMER_TOOL_COMMANDLINE_H
#define NAMER_TOOL_COMMANDLINE_H

#include <iosfwd>
#include <optional>

#include "tools/namer/Invocation.h"

namespace peer {

constexpr int ExitSuccess = 0;
constexpr int ExitFailure =
    1;  // refused, no answer, nothing found, or the socket failed
constexpr int ExitUsage = 2;

struct ParseOutcome {
    std::optional<Invocation> invocation;  // set when the tool is to run
    int exitCode = ExitSuccess;            // otherwise: how to exit
};

// Parses the arguments.  --help and --version print to `out` and give exit
// code 0; a usage error prints one line (and a hint) to `err` and gives 2.
// `in` is read when the password file is "-".
ParseOutcome ParseCommandLine(int argc, const char* const argv[],
                              std::istream& in, std::ostream& out,
                              std::ostream& err);

}  // namespace peer

#endif
