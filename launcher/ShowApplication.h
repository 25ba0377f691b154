// ShowApplication: the "-show" procedure, which brings the operator
// application to the front or starts it and waits for its window.
#ifndef LAUNCHER_SHOWAPPLICATION_H
#define LAUNCHER_SHOWAPPLICATION_H

class LauncherPlatform;

// When the application's window exists, only asks for it to come to the
// foreground (`commandLine` is then not delivered anywhere).  Otherwise
// starts the application from its primary executable, or failing that from
// the fallback one, with `commandLine`, and waits for its window: looked
// for at once, then once a second until 30 seconds have passed.  If the
// window does not appear (whichever program starts it), shows the launch
// failure message and waits for the user to dismiss it.  The handles of a
// started process are closed in either case; the process keeps running.
// Cost: up to 30 seconds plus the time the message stays open.
void ShowApplication(LauncherPlatform& platform, const wchar_t* commandLine);

#endif
