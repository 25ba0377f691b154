// OptionChecks: CLI11 validators shared by namer's command lines.
#ifndef TOOLS_NAMER_CLI_OPTIONCHECKS_H
#define TOOLS_NAMER_CLI_OPTIONCHECKS_H

#include <string>

#include <CLI/CLI.hpp>

namespace peer {

// A validator named `name` that takes a text when `valid` says so and
// otherwise answers "<text> is not <expected>".
CLI::Validator Checked(const char* name, const char* expected,
                       bool (*valid)(const std::string&));

bool ValidIpv4(const std::string& text);
bool ValidMac(const std::string& text);

}  // namespace peer

#endif
