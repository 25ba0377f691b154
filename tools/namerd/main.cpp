// namerd: the reference host daemon of the device name service.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/namerd/CommandLine.h"
#include "tools/namerd/Daemon.h"
#include "tools/namerd/HashPassword.h"
#include "tools/namerd/LibraryApi.h"

namespace {

// RunDaemon gets the library's five entry points through this table, here filled with the
// functions linked into this program.
const namerd::LibraryApi LinkedLibrary = {
    ZizOvedi_Initialize,
    ZizOvedi_Start,
    ZizOvedi_WaitForBootupComplete,
    ZizOvedi_Stop,
    ZizOvedi_AddServiceRecord,
};

}  // namespace

int main(int argc, char** argv) {
    // argv[0], the program's own name, is left out, so the parser sees only the arguments.
    const namerd::CommandLine command = namerd::ParseCommandLine(
        std::vector<std::string>(argv + 1, argv + argc));
    switch (command.action) {
    case namerd::Action::Serve:
        return namerd::RunDaemon(command.options, LinkedLibrary);
    case namerd::Action::HashPassword:
        return namerd::RunHashPassword(command.user);
    case namerd::Action::ShowText:
        std::fputs(command.text.c_str(), stdout);
        return 0;
    // A usage error leaves the switch and gets the message below and exit status 2; every other
    // action returns inside the switch.
    case namerd::Action::UsageError:
        break;
    }
    std::fprintf(stderr, "namerd: %s\n", command.text.c_str());
    return 2;
}
