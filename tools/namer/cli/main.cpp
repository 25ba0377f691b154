// namer: the peer tool of the name service.  Parses the command line,
// opens the UDP sockets the verb needs and runs it with the writer of the
// chosen format; see CommandLine.h for the commands.
#include <iostream>
#include <memory>

#include "tools/namer/cli/CommandLine.h"
#include "tools/namer/cli/TerminalInput.h"
#include "tools/namer/output/Terminal.h"
#include "tools/namer/peer/UdpChannel.h"

int main(int argc, char** argv) {
    using namespace peer;
    PrepareConsole();
    const bool inTerminal = StdinIsTerminal();
    const PasswordPrompt askPassword =
        [](const std::string& prompt) -> std::optional<std::string> {
        return ReadTerminalLine(prompt, false);
    };
    ParseOutcome parsed =
        ParseCommandLine(argc, argv, std::cin, std::cout, std::cerr,
                         inTerminal ? askPassword : PasswordPrompt());
    if (!parsed.invocation) return parsed.exitCode;
    Invocation& run = *parsed.invocation;
    const bool terminal = IsTerminal(1);
    const bool errTerminal = IsTerminal(2);
    const ChannelNeeds needs = run.command->Needs(terminal);
    if (!needs.open)
        return RunInvocation(run, nullptr, std::cout, std::cerr, terminal, {},
                             inTerminal, errTerminal);

    const Notes notes = [](const std::string& line) {
        std::cerr << "namer: " << line << std::endl;
    };
    UdpChannel channel(notes);
    UdpChannelSetup setup;
    setup.bindAddress = run.bind;
    setup.interfaces = run.interfaces;
    setup.requests = needs.requests;
    setup.watching = needs.watching;
    std::string error;
    bool usage = false;
    if (!channel.Open(setup, notes, error, usage)) {
        std::cerr << "namer: " << (usage ? "" : "cannot open the UDP sockets: ")
                  << error << '\n';
        return usage ? ExitUsage : ExitFailure;
    }
    // More channels for `apply`'s jobs; their notes were said by the first.
    const ChannelFactory openChannel =
        [&setup,
         &notes](std::string& failure) -> std::unique_ptr<DatagramChannel> {
        auto more = std::make_unique<UdpChannel>(notes);
        bool wrongSetup = false;
        if (!more->Open(setup, Notes(), failure, wrongSetup)) return nullptr;
        return more;
    };
    return RunInvocation(run, &channel, std::cout, std::cerr, terminal,
                         openChannel, inTerminal, errTerminal);
}
