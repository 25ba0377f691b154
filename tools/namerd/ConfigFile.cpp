// ConfigFile: reading the JSON configuration into raw settings.
#include "tools/namerd/ConfigFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace namerd {

namespace {

using nlohmann::json;

// A linear search through the settings table; nullptr means the key is unknown.
const SettingName* FindName(const std::string& key) {
    for (size_t i = 0; i < SettingNameCount; ++i)
        if (key == SettingNames[i].name) return &SettingNames[i];
    return nullptr;
}

// Only these three keys are paths, and they are resolved against the configuration file's folder.
bool IsPathSetting(const std::string& key) {
    return key == "users" || key == "settings-hook" || key == "host-hook";
}

// A scalar as the text a flag would carry; false for lists, objects, null.
bool ScalarText(const json& value, std::string& text) {
    // The unsigned test must come before the integer test, because nlohmann's is_number_integer is
    // also true for unsigned numbers. Floats and booleans are written as their JSON text, for
    // example 2.5 becomes "2.5" and true becomes "true".
    if (value.is_string())
        text = value.get<std::string>();
    else if (value.is_number_unsigned())
        text = std::to_string(value.get<unsigned long long>());
    else if (value.is_number_integer())
        text = std::to_string(value.get<long long>());
    else if (value.is_number_float() || value.is_boolean())
        text = value.dump();
    else
        return false;
    return true;
}

// The message of a JSON parse error without the library's "[json...] "
// prefix.
std::string ParseProblem(const json::parse_error& error) {
    const std::string what = error.what();
    // Keeps whatever follows the first "] ". A message without that marker is returned whole.
    const size_t end = what.find("] ");
    return end == std::string::npos ? what : what.substr(end + 2);
}

}  // namespace

ConfigOutcome ReadConfigFile(const std::string& path) {
    ConfigOutcome outcome;
    const std::string where = "config " + path;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        outcome.error = where + ": cannot read: " + std::strerror(errno);
        return outcome;
    }
    // Reads at most one byte past the limit. A read that fills that extra byte proves the file is
    // too large without reading the rest; for example, a file of 65537 bytes gives gcount 65537,
    // which is refused. A short file only sets eof and fail, so only bad() counts as a read error.
    std::string content(ConfigFileMax + 1, '\0');
    file.read(content.data(), static_cast<std::streamsize>(content.size()));
    if (file.bad()) {
        outcome.error = where + ": cannot read: " + std::strerror(errno);
        return outcome;
    }
    content.resize(static_cast<size_t>(file.gcount()));
    if (content.size() > ConfigFileMax) {
        outcome.error =
            where + ": larger than " + std::to_string(ConfigFileMax) + " bytes";
        return outcome;
    }
    json document;
    try {
        document = json::parse(content);
    } catch (const json::parse_error& error) {
        outcome.error = where + ": not valid JSON: " + ParseProblem(error);
        return outcome;
    }
    if (!document.is_object()) {
        outcome.error = where + ": must hold a JSON object";
        return outcome;
    }
    // For a bare file name the parent is empty, and folder / text then leaves the path relative to
    // the working directory. For an absolute text, operator/ returns that text unchanged.
    const std::filesystem::path folder =
        std::filesystem::path(path).parent_path();
    for (const auto& [key, value] : document.items()) {
        const SettingName* name = FindName(key);
        const std::string origin = where + ": \"" + key + "\"";
        if (!name) {
            outcome.error = where + ": unknown key \"" + key + "\"";
            return outcome;
        }
        SettingValue setting{{}, origin};
        // A single value is wrapped in a one-element list, so that both shapes go through the same
        // loop.
        const json list = value.is_array() ? value : json::array({value});
        if (value.is_array() && !name->repeatable) {
            outcome.error = origin + ": takes one value, not a list";
            return outcome;
        }
        for (const json& element : list) {
            std::string text;
            // Elements of a list must be strings, while a lone value may be a number or a boolean.
            // So "hook-timeout": 5 is accepted, but "service": [80] is refused.
            if (!ScalarText(element, text) ||
                (value.is_array() && !element.is_string())) {
                outcome.error =
                    origin + ": unsupported value " + element.dump();
                return outcome;
            }
            // An empty path stays empty instead of becoming the folder itself.
            if (IsPathSetting(key) && !text.empty())
                text = (folder / text).string();
            setting.values.push_back(text);
        }
        outcome.settings[key] = setting;
    }
    return outcome;
}

}  // namespace namerd
