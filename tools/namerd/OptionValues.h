// OptionValues: turns the merged raw settings into DaemonOptions, checking
// every value.  A failure is one line that names the flag or configuration
// key and what is wrong with it.
#ifndef NAMERD_OPTIONVALUES_H
#define NAMERD_OPTIONVALUES_H

#include <string>

#include "tools/namerd/DaemonOptions.h"
#include "tools/namerd/SettingSource.h"

namespace namerd {

struct OptionsOutcome {
    DaemonOptions options;
    std::string error;  // empty on success
};

// Also checks that each hook is an executable file, and that the hooks and
// the users file are where only root can change them; their paths become
// the resolved ones (see TrustedFile.h), relative paths taken from the
// working directory.
OptionsOutcome BuildOptions(const SettingSource& settings);

}  // namespace namerd

#endif
