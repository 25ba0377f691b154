// namer: the peer tool of the name service.  Parses the command line, opens
// the UDP socket and runs the command; see CommandLine.h for the commands.
#include <iostream>
#include <unistd.h>

#include "tools/namer/AddressText.h"
#include "tools/namer/CommandLine.h"
#include "tools/namer/Commands.h"
#include "tools/namer/LoadCommand.h"
#include "tools/namer/UdpChannel.h"

int main(int argc, char** argv) {
    using namespace peer;
    if (IsLoadCommand(argc, argv)) return RunLoadCommand(argc, argv, std::cout, std::cerr);
    const ParseOutcome parsed = ParseCommandLine(argc, argv, std::cin, std::cout, std::cerr);
    if (!parsed.invocation) return parsed.exitCode;
    const Invocation& run = *parsed.invocation;

    UdpChannel channel;
    std::string error;
    if (!channel.Open(run.local, run.verb == Verb::Watch, error)) {
        std::cerr << "namer: cannot open a UDP socket on " << FormatIpv4(run.local.address) << ":"
                  << run.local.port << ": " << error << '\n';
        return ExitFailure;
    }
    const bool terminal = isatty(STDOUT_FILENO) == 1;
    return RunInvocation(run, channel, std::cout, std::cerr, terminal);
}
