// SettingSource: the table of settings shared by the flags and the
// configuration file.
#include "tools/namerd/SettingSource.h"

namespace namerd {

// Each entry gives the long option name (also the configuration key and the SettingSource key),
// the placeholder shown after the flag in --help, whether the setting may be given more than once,
// and its help line. Only "interface" and "service" are repeatable, and "verbose" alone takes no
// value. The entries are listed in the order --help prints them, so adding a setting here also
// places it in the help text.
const SettingName SettingNames[] = {
    {"interface", "NAME", true,
     "Serve this interface (repeatable, order kept; any up interface with an "
     "IPv4 address, the loopback too). Default: every up IPv4 interface "
     "except the loopback"},
    {"mac", "XX:XX:XX:XX:XX:XX", false,
     "Device hardware address, not all zeros. Default: that of the first up, "
     "non-loopback interface that has one; without either namerd does not "
     "start"},
    {"type", "N", false, "Device type, 0 to 255. Default: 0"},
    {"subtype", "N", false, "Device subtype, 0 to 255. Default: 0"},
    {"text37", "TEXT", false,
     "Device text 37, at most 15 characters. Default: namerd"},
    {"text38", "TEXT", false,
     "Device text 38, at most 15 characters. Default: the version"},
    {"text39", "TEXT", false,
     "Device text 39, at most 31 characters. Default: the host name, cut to "
     "31 characters"},
    {"text40", "TEXT", false,
     "Device text 40, at most 63 characters. Default: Linux reference host"},
    {"service", "NAME=PORT", true,
     "Publish a service (repeatable): a name of 1 to 63 characters and a "
     "value from 0 to 65535"},
    {"users", "FILE", false,
     "Check credentials against this users file of \"user:HASH\" lines. "
     "Without it every credential is accepted"},
    {"settings-hook", "EXE", false,
     "Run EXE to apply network settings a peer sends. Without it settings "
     "commands are not supported"},
    {"host-hook", "EXE", false,
     "Run EXE with the code 1099, 1100, 101 or 100 for host commands. "
     "Without it host commands are not supported"},
    {"hook-timeout", "SECONDS", false,
     "Kill a hook that runs longer (then the result is 2). Default: 10"},
    {"verbose", nullptr, false, "Log more: also each hook run as it starts"},
};

// The count is derived from the array's size, so it follows the table when entries are added or
// removed, with no number to keep in step by hand.
const size_t SettingNameCount = sizeof SettingNames / sizeof SettingNames[0];

}  // namespace namerd
