// SettingSource: the raw settings of one source (the command line or the
// configuration file) before they are checked: for each long option name,
// its values as texts and where they came from, so that an error can name
// the flag or the file key at fault.
#ifndef NAMERD_SETTINGSOURCE_H
#define NAMERD_SETTINGSOURCE_H

#include <map>
#include <string>
#include <vector>

namespace namerd {

struct SettingValue {
    std::vector<std::string> values;
    std::string
        origin;  // "--type" or "config /etc/namerd/namerd.json: \"type\""
};

// Keyed by the long option name without dashes ("interface", "text37").
using SettingSource = std::map<std::string, SettingValue>;

// The settings that a flag and a configuration key may both give, in the
// order --help lists them.
struct SettingName {
    const char* name;
    const char* valueName;  // null for a flag without a value
    bool repeatable;
    const char* help;
};
extern const SettingName SettingNames[];
extern const size_t SettingNameCount;

}  // namespace namerd

#endif
