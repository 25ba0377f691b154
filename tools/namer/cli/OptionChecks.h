// OptionChecks: CLI11 validators shared by namer's command lines.
#ifndef TOOLS_NAMER_CLI_OPTIONCHECKS_H
#define TOOLS_NAMER_CLI_OPTIONCHECKS_H

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace peer {

// A validator named `name` that takes a text when `valid` says so and
// otherwise answers "<text> is not <expected>".
CLI::Validator Checked(const char* name, const char* expected,
                       bool (*valid)(const std::string&));

// A validator named `name` for a reader of the peer library (see
// peer/AddressInput.h): it takes a text the reader takes and otherwise
// answers with the reader's problem, which names the forms expected.
template <typename Value>
CLI::Validator ReadCheck(const char* name,
                         std::optional<Value> (*read)(const std::string&,
                                                      std::string&)) {
    return CLI::Validator(
        [read](std::string& text) {
            std::string problem;
            return read(text, problem) ? std::string() : problem;
        },
        name);
}

bool ValidIpv4(const std::string& text);

}  // namespace peer

#endif
