// namer: the peer tool of the name service.  Parses the command line, opens
// the UDP sockets and runs the command; see CommandLine.h for the commands.
#include <unistd.h>
#include <iostream>
#include <memory>
#include <sstream>

#include "tools/namer/CommandLine.h"
#include "tools/namer/Commands.h"
#include "tools/namer/LoadCommand.h"
#include "tools/namer/UdpChannel.h"

int main(int argc, char** argv) {
    using namespace peer;
    if (IsLoadCommand(argc, argv))
        return RunLoadCommand(argc, argv, std::cout, std::cerr);
    const ParseOutcome parsed =
        ParseCommandLine(argc, argv, std::cin, std::cout, std::cerr);
    if (!parsed.invocation) return parsed.exitCode;
    Invocation run = *parsed.invocation;
    const bool terminal = isatty(STDOUT_FILENO) == 1;
    // On a terminal, watch shows its live table unless told otherwise.
    if (run.verb == Verb::Watch && terminal &&
        run.format == OutputFormat::Table && !run.watchCount)
        run.liveTable = true;

    UdpChannel channel;
    UdpChannelSetup setup;
    setup.bindAddress = run.local.address;
    setup.interfaces = run.interfaces;
    setup.requests = run.verb != Verb::Watch || run.liveTable;
    setup.watching = run.verb == Verb::Watch;
    std::string error;
    bool usage = false;
    if (!channel.Open(setup, std::cerr, error, usage)) {
        std::cerr << "namer: " << (usage ? "" : "cannot open the UDP sockets: ")
                  << error << '\n';
        return usage ? ExitUsage : ExitFailure;
    }
    // More channels for `apply`'s jobs; their notes were said by the first.
    const ChannelFactory openChannel =
        [&setup](std::string& failure) -> std::unique_ptr<DatagramChannel> {
        auto more = std::make_unique<UdpChannel>();
        std::ostringstream notes;
        bool wrongSetup = false;
        if (!more->Open(setup, notes, failure, wrongSetup)) return nullptr;
        return more;
    };
    return RunInvocation(run, channel, std::cout, std::cerr, terminal,
                         openChannel);
}
