// CommandLine: the tool's command line, its help texts and its checks, and
// the run of what it asked for.
//
//   namer discover [--type N[/SUB]] [--text37 T] .. [--text40 T] [--rounds N]
//   namer ping MAC [--count N] [--interval S] [--retries R]
//   namer get MAC TYPE...
//   namer set-ip MAC (--dhcp | --address A --netmask M [--gateway G] [--extra E])
//                [--name N] [--settings-text T] [--notify] [--force] [--wait S]
//                [--user U (--password P | --password-file F)]
//   namer status MAC        namer action MAC [--user U ...]
//   namer supports MAC CMD
//   namer watch [--table | --announcements] [--age S] [--query-every S]
//               [--count N] [--duration S]
//   namer apply (PLAN | --range A-B --netmask M [--gateway G] [--match N[/SUB]])
//               [--dry-run] [--jobs N] [--wait S] [--force] [--user U ...]
//   namer discover --plan   (the devices as a plan to edit, see peer/Plan.h)
//   namer load MAC --target ADDR ...   (a lab tool, see verbs/LoadVerb.cpp)
// Every command that prints results takes --format table|json|csv (--json
// is --format json; see output/OutputFormat.h).  Every command that sends
// takes --target ADDR, --timeout S and --bind ADDR; every command takes
// --interface NAME (repeatable); the commands addressed to one device take
// --retries R and --broadcast-reply.  The verbs themselves are in
// VerbTable.cpp.
#ifndef TOOLS_NAMER_CLI_COMMANDLINE_H
#define TOOLS_NAMER_CLI_COMMANDLINE_H

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/namer/cli/Verb.h"

namespace peer {

// What one run of the tool was asked to do.
struct Invocation {
    const Verb* verb = nullptr;
    std::unique_ptr<VerbCommand> command;
    OutputFormat format = OutputFormat::Table;
    uint32_t bind = 0;                    // --bind
    std::vector<std::string> interfaces;  // --interface; empty: every one
};

// The request a verb converted its options into; null when the run is of
// another verb.
template <typename Request>
const Request* RequestOf(const Invocation& run) {
    const auto* verb =
        dynamic_cast<const RequestVerb<Request>*>(run.command.get());
    return verb ? &verb->request : nullptr;
}

struct ParseOutcome {
    std::optional<Invocation> invocation;  // set when the tool is to run
    int exitCode = ExitSuccess;            // otherwise: how to exit
};

// Parses the arguments.  --help and --version print to `out` and give exit
// code 0; a usage error prints one line (and a hint) to `err` and gives 2.
// `in` is read when a password file or plan is "-"; `askPassword` asks
// for the password of a --user given none (null: nobody to ask).
ParseOutcome ParseCommandLine(int argc, const char* const argv[],
                              std::istream& in, std::ostream& out,
                              std::ostream& err,
                              const PasswordPrompt& askPassword = {});

// Runs the verb with the writer of the run's format on `out`: `channel`
// is the tool's sockets (null for a verb that opens its own), `more`
// opens further ones, `terminal` tells whether `out` is one.
// `inTerminal` and `errTerminal` tell whether stdin (someone to ask) and
// `err` (where progress may be drawn) are terminals.
int RunInvocation(Invocation& run, DatagramChannel* channel, std::ostream& out,
                  std::ostream& err, bool terminal,
                  const ChannelFactory& more = {}, bool inTerminal = false,
                  bool errTerminal = false);

}  // namespace peer

#endif
