// Launcher: the whole run of TarvioHMIControl, independent of the platform.
//
//   TarvioHMIControl -show [arguments...]   bring Tarvio to the front, or
//                                           start it with the arguments
//   TarvioHMIControl -hide                  minimise Tarvio's window
//   TarvioHMIControl -exit                  ask Tarvio to close
//
// Only the first argument is examined; it must equal an option exactly
// (letter case counts).  Anything else, or no argument, does nothing.
#ifndef LAUNCHER_LAUNCHER_H
#define LAUNCHER_LAUNCHER_H

class LauncherPlatform;

// Runs the launcher on `commandLine`, the platform's command line without
// the program name (null counts as empty).  The program's path, taken from
// the platform, is argument 0.  When the path or the memory for the
// argument list or the forwarded line cannot be obtained, nothing happens.
// The program's exit status is 0 whatever happens here.
void RunLauncher(LauncherPlatform& platform, const wchar_t* commandLine);

#endif
