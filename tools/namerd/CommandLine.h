// CommandLine: what the daemon was asked to do, from its arguments and the
// configuration file they name.  Flags override the file key by key; a
// repeatable flag replaces the file's whole list.
#ifndef NAMERD_COMMANDLINE_H
#define NAMERD_COMMANDLINE_H

#include <string>
#include <vector>

#include "tools/namerd/DaemonOptions.h"

namespace namerd {

enum class Action {
    Serve,         // run the daemon with `options`
    HashPassword,  // make a users-file line for `user`
    ShowText,      // print `text` on stdout and exit 0 (--help, --version)
    UsageError,    // print `text` as the one error line and exit 2
};

struct CommandLine {
    Action action = Action::UsageError;
    DaemonOptions options;
    std::string user;
    std::string text;
};

// `arguments` excludes the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace namerd

#endif
