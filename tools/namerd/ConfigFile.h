// ConfigFile: the optional configuration file, a JSON object whose keys are
// the long option names without dashes:
//
//   { "interface": ["eth0"], "type": 3, "text40": "Shelf controller",
//     "service": ["http=80"], "users": "users", "settings-hook": "apply",
//     "hook-timeout": 5, "verbose": true }
//
// Repeatable settings take a list (or one string); numbers may be JSON
// numbers or strings; "verbose" takes true or false.  Relative paths
// ("users" and the hooks) are taken relative to the file's own folder.
// A file larger than ConfigFileMax is refused unread, so that a mistaken
// or hostile file cannot hold the start for long or take much memory.
#ifndef NAMERD_CONFIGFILE_H
#define NAMERD_CONFIGFILE_H

#include <cstddef>
#include <string>

#include "tools/namerd/SettingSource.h"

namespace namerd {

// Every setting with as many services as fit a hello takes a few
// kilobytes.
constexpr size_t ConfigFileMax = 65536;

struct ConfigOutcome {
    SettingSource settings;
    std::string error;  // empty on success
};

ConfigOutcome ReadConfigFile(const std::string& path);

}  // namespace namerd

#endif
