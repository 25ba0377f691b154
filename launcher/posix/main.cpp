// Entry point of TarvioHMIControl on Linux: runs the launcher against the
// printing stand-in, so that `TarvioHMIControl -show a b` shows on standard
// output what the Windows program would do.  Exits with status 0, as the
// Windows program does.
#include <locale.h>
#include <stdio.h>

#include "launcher/Launcher.h"
#include "launcher/posix/ArgvCommandLine.h"
#include "launcher/posix/PrintingPlatform.h"

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    ArgvCommandLine commandLine;
    if (!commandLine.Build(argc - 1, argv + 1)) {
        fputs(
            "TarvioHMIControl: arguments not valid in this locale's "
            "encoding, or out of memory; nothing done\n",
            stderr);
        return 0;
    }
    PrintingPlatform platform(stdout);
    RunLauncher(platform, commandLine.Text());
    return 0;
}
