// OptionValues: checking and converting each setting.
#include "tools/namerd/OptionValues.h"

#include <unistd.h>

#include <sys/stat.h>
#include <cmath>
#include <set>

#include "tools/namerd/AddressText.h"
#include "tools/namerd/TrustedFile.h"

namespace namerd {

namespace {

// Interface names on Linux hold at most 15 characters.
constexpr size_t InterfaceNameMax = 15;
// Upper bound for hook-timeout, matching the 3600 in its error text.
constexpr double HookTimeoutMaxSeconds = 3600;

bool IsDecimal(const std::string& text) {
    // At most nine digits, so the value is at most 999,999,999 and std::stoul cannot throw or
    // overflow; a sign, spaces or empty text are refused.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::optional<unsigned long> ParseNumber(const std::string& text,
                                         unsigned long max) {
    if (!IsDecimal(text)) return std::nullopt;
    const unsigned long value = std::stoul(text);
    if (value > max) return std::nullopt;
    return value;
}

// Digits with an optional fraction ("10", "0.5"), nothing else.
std::optional<double> ParseSeconds(const std::string& text) {
    // "0.5" gives whole "0" and fraction "5", so 0.5; "10" has no dot and gets fraction "0"; ".5",
    // "5." and "1.2.3" are refused because a part is empty or holds a dot.
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction =
        dot == std::string::npos ? "0" : text.substr(dot + 1);
    if (!IsDecimal(whole) || !IsDecimal(fraction)) return std::nullopt;
    return std::stod(whole + "." + fraction);
}

// Collects the first error; later checks are skipped once one failed.
class Checker {
public:
    // Keeps a reference, so `settings` must outlive the checker.
    explicit Checker(const SettingSource& settings) : settings_(settings) {}

    // The values of `name`, or none when it was not given.
    const SettingValue* Find(const char* name) const {
        const auto found = settings_.find(name);
        return found == settings_.end() ? nullptr : &found->second;
    }

    // The one value of a single-valued setting (the last, should a
    // source give more).
    const std::string* Single(const char* name) const {
        const SettingValue* setting = Find(name);
        return setting && !setting->values.empty() ? &setting->values.back()
                                                   : nullptr;
    }

    void Fail(const char* name, const std::string& problem) {
        // The message is prefixed with the setting's origin; the Read functions call this only for
        // a setting that was given, so Find does not return null here, and only the first message
        // is kept.
        if (error_.empty()) error_ = Find(name)->origin + ": " + problem;
    }

    const std::string& error() const { return error_; }

private:
    const SettingSource& settings_;
    std::string error_;
};

// Each name must be non-empty, at most 15 characters and free of '/', the name also being used in
// a /sys/class/net path; a repeated name is refused too, and reading stops at the first bad one.
void ReadInterfaces(Checker& check, DaemonOptions& options) {
    const SettingValue* setting = check.Find("interface");
    if (!setting) return;
    std::set<std::string> seen;
    for (const std::string& name : setting->values) {
        if (name.empty() || name.size() > InterfaceNameMax ||
            name.find('/') != std::string::npos)
            return check.Fail("interface", "not an interface name: " + name);
        if (!seen.insert(name).second)
            return check.Fail("interface", name + " is given twice");
        options.interfaces.push_back(name);
    }
}

void ReadByte(Checker& check, const char* name, uint8_t& target) {
    if (const std::string* text = check.Single(name)) {
        // Only the last value counts; "256", "-1" or "0x10" are refused.
        const auto value = ParseNumber(*text, 255);
        if (!value)
            return check.Fail(name,
                              "must be a number from 0 to 255, not " + *text);
        target = static_cast<uint8_t>(*value);
    }
}

void ReadText(Checker& check, const char* name, size_t max,
              std::string& target) {
    if (const std::string* text = check.Single(name)) {
        // The limit counts bytes of the text, not characters of any encoding.
        if (text->size() > max)
            return check.Fail(
                name, "longer than " + std::to_string(max) + " characters");
        target = *text;
    }
}

void ReadServices(Checker& check, DaemonOptions& options) {
    const SettingValue* setting = check.Find("service");
    if (!setting) return;
    std::set<std::string> seen;
    for (const std::string& entry : setting->values) {
        // The last '=' splits the entry, so the name may itself contain '=': "a=b=80" gives name
        // "a=b" and port 80; port 0 is accepted.
        const size_t equals = entry.rfind('=');
        if (equals == std::string::npos)
            return check.Fail("service", "expected NAME=PORT, not " + entry);
        ServiceEntry service;
        service.name = entry.substr(0, equals);
        if (service.name.empty() || service.name.size() > ServiceNameMax)
            return check.Fail("service", "the name must have 1 to " +
                                             std::to_string(ServiceNameMax) +
                                             " characters: " + entry);
        const auto port = ParseNumber(entry.substr(equals + 1), 65535);
        if (!port)
            return check.Fail(
                "service",
                "the port must be a number from 0 to 65535: " + entry);
        service.port = static_cast<uint16_t>(*port);
        // Duplicates are checked only after name and port have passed, so a bad entry is reported
        // as such first.
        if (!seen.insert(service.name).second)
            return check.Fail("service", service.name + " is given twice");
        options.services.push_back(service);
    }
}

// A hook or the users file: resolved, and only where no one but root can
// change it (TrustedFile.h).
void ReadTrustedPath(Checker& check, const char* name, std::string& target) {
    const std::string* text = check.Single(name);
    if (!text) return;
    // An empty value is refused here before it reaches path resolution.
    if (text->empty()) return check.Fail(name, "empty path");
    const TrustedPath trusted = ResolveTrustedPath(*text);
    if (!trusted.error.empty()) return check.Fail(name, trusted.error);
    target = trusted.path;
}

void ReadHook(Checker& check, const char* name, std::string& target) {
    // The executable check below runs only when a non-empty path came out of this step.
    ReadTrustedPath(check, name, target);
    if (target.empty()) return;
    struct stat info;
    // stat follows symbolic links; access checks execute permission for the daemon's real user and
    // group.
    if (stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        access(target.c_str(), X_OK) != 0)
        check.Fail(name, target + " is not an executable file");
}

void ReadHookTimeout(Checker& check, DaemonOptions& options) {
    if (const std::string* text = check.Single("hook-timeout")) {
        const auto seconds = ParseSeconds(*text);
        // Rounding to whole milliseconds decides the lower bound: "0.0004" rounds to 0 and is
        // refused, "0.0005" rounds to 1 ms; "3600.1" is refused by the upper bound.
        const long long milliseconds =
            seconds ? std::llround(*seconds * 1000) : 0;
        if (!seconds || milliseconds < 1 || *seconds > HookTimeoutMaxSeconds)
            return check.Fail(
                "hook-timeout",
                "must be a number of seconds above 0 and at most 3600, not " +
                    *text);
        options.hookTimeout = std::chrono::milliseconds(milliseconds);
    }
}

void ReadVerbose(Checker& check, DaemonOptions& options) {
    if (const std::string* text = check.Single("verbose")) {
        if (*text != "true" && *text != "false")
            return check.Fail("verbose", "must be true or false, not " + *text);
        // Only the exact texts "true" and "false" are accepted.
        options.verbose = *text == "true";
    }
}

}  // namespace

OptionsOutcome BuildOptions(const SettingSource& settings) {
    OptionsOutcome outcome;
    DaemonOptions& options = outcome.options;
    Checker check(settings);
    ReadInterfaces(check, options);
    if (const std::string* text = check.Single("mac")) {
        const auto mac = ParseMac(*text);
        // "00:00:00:00:00:00" parses but is refused on its own, so options.mac is set only to a
        // non-zero address.
        if (!mac)
            check.Fail("mac", "expected XX:XX:XX:XX:XX:XX, not " + *text);
        else if (*mac == 0)
            check.Fail("mac", "all zeros is no hardware address");
        else
            options.mac = *mac;
    }
    ReadByte(check, "type", options.deviceType);
    ReadByte(check, "subtype", options.deviceSubtype);
    ReadText(check, "text37", Text37Max, options.text37);
    ReadText(check, "text38", Text38Max, options.text38);
    // text39 is engaged only when the setting is given, so an absent text39 stays distinct from an
    // empty one.
    if (check.Single("text39")) {
        options.text39.emplace();
        ReadText(check, "text39", Text39Max, *options.text39);
    }
    ReadText(check, "text40", Text40Max, options.text40);
    ReadServices(check, options);
    // The users file gets only the trusted-path check; unlike the hooks, it need not be
    // executable.
    ReadTrustedPath(check, "users", options.usersFile);
    ReadHook(check, "settings-hook", options.settingsHook);
    ReadHook(check, "host-hook", options.hostHook);
    ReadHookTimeout(check, options);
    ReadVerbose(check, options);
    // The error is empty when every given setting passed; the options come back with it either
    // way.
    outcome.error = check.error();
    return outcome;
}

}  // namespace namerd
