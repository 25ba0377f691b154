// OptionChecks: the validators that both of namer's command lines use.
#include "tools/namer/cli/OptionChecks.h"

#include "tools/namer/peer/AddressText.h"

namespace peer {

CLI::Validator Checked(const char* name, const char* expected,
                       bool (*valid)(const std::string&)) {
    return CLI::Validator(
        [expected, valid](std::string& text) {
            return valid(text) ? std::string() : text + " is not " + expected;
        },
        name);
}

bool ValidIpv4(const std::string& text) { return ParseIpv4(text).has_value(); }

}  // namespace peer
