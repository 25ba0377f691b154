// CommonOptions: the shared options' CLI11 set-up and conversion.
#include "tools/namer/cli/CommonOptions.h"

#include <cmath>
#include <istream>

#include "namer/wire/Protocol.h"
#include "tools/namer/cli/OptionChecks.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/NumberText.h"
#include "tools/namer/peer/PasswordFile.h"

namespace peer {

namespace {

// Default wait for each attempt of an addressed verb when --timeout is absent.
constexpr auto AddressedTimeout = std::chrono::milliseconds(1000);

bool ValidDeviceKind(const std::string& text) {
    return ParseDeviceKind(text).has_value();
}

// A file that cannot be read becomes a usage error carrying the reader's message.
std::string ReadPassword(const std::string& path, std::istream& in) {
    std::string password, error;
    if (!ReadPasswordFile(path, in, password, error))
        throw UsageError("--password-file: " + error);
    return password;
}

}  // namespace

const CLI::Validator Ipv4Check =
    Checked("IPV4", "a dotted IPv4 address", ValidIpv4);
const CLI::Validator MacCheck = ReadCheck("MAC", ReadMac);
const CLI::Validator NetmaskCheck = ReadCheck("NETMASK", ReadNetmask);
const CLI::Validator AddressCheck = ReadCheck("IPV4[/LEN]", ReadAddress);
const CLI::Validator DeviceKindCheck =
    Checked("N[/SUB]", "a device type N or N/SUB (0..255)", ValidDeviceKind);

Endpoint CommonOptions::Target() const {
    return Endpoint{Ipv4(target), NamerPort};
}

uint32_t CommonOptions::Bind() const { return Ipv4(bind); }

Clock::duration CommonOptions::Timeout(Clock::duration otherwise) const {
    // A timeout of 0 means "not given"; SecondsCheck(false) on --timeout rejects a typed 0, so the
    // two never clash.
    return timeout > 0 ? Seconds(timeout) : otherwise;
}

int CommonOptions::Retries() const {
    return retries < 0 ? defaultRetries : retries;
}

bool CommonOptions::TableOutput() const {
    return output == OutputFormat::Table;
}

// --format csv passes, as does no --format; any other --format or --json throws, so --format table
// with a CSV-only option is rejected rather than overridden.
void CommonOptions::CsvOnly(const std::string& option) {
    if (!format.empty() && output != OutputFormat::Csv)
        throw UsageError(option + " writes CSV; it takes no --format " +
                         format);
    if (json) throw UsageError(option + " writes CSV, not JSON");
    output = OutputFormat::Csv;
}

Addressing CommonOptions::Device() const {
    Addressing device;
    // Without a MAC (verbs with no device argument) the Addressing keeps its own default mac.
    if (!mac.empty()) device.mac = Mac(mac);
    device.target = Target();
    device.broadcastReply = broadcastReply;
    device.timeout = Timeout(AddressedTimeout);
    device.retries = Retries();
    return device;
}

std::optional<Credentials> CredentialOptions::Convert(
    std::istream& in, const PasswordPrompt& ask) const {
    // --password or --password-file without --user is an error rather than being ignored.
    if (!user) {
        if (password || passwordFile)
            throw UsageError("--password needs --user");
        return std::nullopt;
    }
    Credentials credentials;
    credentials.user = *user;
    // --password wins; the CLI's excludes rule keeps it from being given together with
    // --password-file.
    if (password) {
        credentials.password = *password;
    } else if (passwordFile) {
        credentials.password = ReadPassword(*passwordFile, in);
    } else {
        // With neither option and no prompt available (stdin not a terminal) the run fails now
        // instead of waiting for input.
        if (!ask)
            throw UsageError(
                "--user needs --password-file FILE (or --password) when "
                "stdin is not a terminal to type the password on");
        const std::optional<std::string> typed =
            ask("Password for " + *user + ": ");
        if (!typed) throw UsageError("no password typed for " + *user);
        credentials.password = *typed;
    }
    // Even a complete pair is rejected when CredentialsProblem finds fault with it, with that
    // problem as the message.
    if (std::optional<std::string> problem = CredentialsProblem(credentials))
        throw UsageError(*problem);
    return credentials;
}

// Converts fractional seconds to the clock's duration, truncating toward zero: 0.25 gives 250 ms.
Clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(seconds));
}

CLI::Validator SecondsCheck(bool zero) {
    return CLI::Validator(
        [zero](std::string& text) {
            double value = 0;
            // Rejects text that is not a number, infinities and NaN, negatives, zero unless `zero`
            // allows it, and anything above MaxSeconds; an empty returned string is CLI11's sign
            // of success.
            if (!CLI::detail::lexical_cast(text, value) ||
                !std::isfinite(value) || value < 0 || (value == 0 && !zero) ||
                value > MaxSeconds)
                return text + " is not a number of seconds from " +
                       (zero ? "0" : "above 0") + " to " +
                       std::to_string(static_cast<long>(MaxSeconds));
            return std::string();
        },
        "SECONDS");
}

// Dereferenced without a check: the text must already have passed Ipv4Check, as Mac's must have
// passed MacCheck.
uint32_t Ipv4(const std::string& text) { return *ParseIpv4(text); }

uint64_t Mac(const std::string& text) { return *ParseMac(text); }

std::optional<uint32_t> Netmask(const std::string& text) {
    std::string problem;
    // An empty text means no netmask was given; any other text must have passed NetmaskCheck, and
    // `problem` is discarded.
    return text.empty() ? std::nullopt : ReadNetmask(text, problem);
}

AddressWithMask Address(const std::string& text) {
    std::string problem;
    return *ReadAddress(text, problem);
}

// "12/3" gives type 12, subtype 3; "12" gives subtype 0; each part is parsed by ParseDecimal with
// 255 as its bound. With no slash, substr(0, npos) takes the whole text.
std::optional<DeviceKind> ParseDeviceKind(const std::string& text) {
    const size_t slash = text.find('/');
    const std::optional<uint32_t> type =
        ParseDecimal(text.substr(0, slash), 255);
    const std::optional<uint32_t> subtype =
        slash == std::string::npos ? std::optional<uint32_t>(0)
                                   : ParseDecimal(text.substr(slash + 1), 255);
    if (!type || !subtype) return std::nullopt;
    DeviceKind kind;
    kind.type = static_cast<uint8_t>(*type);
    kind.subtype = static_cast<uint8_t>(*subtype);
    return kind;
}

void AddInterfaceOption(CLI::App* sub, CommonOptions& common) {
    sub->add_option("--interface", common.interfaces,
                    "Use only this local interface (repeatable; default: "
                    "every interface that is up, has a link and can "
                    "broadcast)")
        ->type_name("NAME")
        ->allow_extra_args(false);
}

void AddSocketOptions(CLI::App* sub, CommonOptions& common,
                      const std::string& timeoutHelp) {
    sub->add_option(
           "--target", common.target,
           "Device or broadcast address to send to (default 255.255.255.255)")
        ->check(Ipv4Check);
    sub->add_option("--timeout", common.timeout, timeoutHelp)
        ->check(SecondsCheck(false));
    sub->add_option("--bind", common.bind,
                    "Local address of the tool's sockets (default 0.0.0.0)")
        ->check(Ipv4Check);
    AddInterfaceOption(sub, common);
}

void AddFormatOptions(CLI::App* sub, CommonOptions& common,
                      const std::string& jsonHelp) {
    sub->add_option("--format", common.format,
                    "Output: table (default), json or csv")
        ->check(CLI::IsMember({"table", "json", "csv"}))
        ->type_name("FORMAT");
    sub->add_flag("--json", common.json, jsonHelp + " (same as --format json)");
}

void AddAddressedOptions(CLI::App* sub, CommonOptions& common, int retries) {
    // The MAC is a required positional argument, checked as every MAC form the peer library reads.
    sub->add_option("mac", common.mac, "Hardware address of the device")
        ->required()
        ->check(MacCheck);
    AddSocketOptions(sub, common,
                     "Seconds to wait for the answer to each attempt "
                     "(default 1)");
    // Retries are limited to 0..100; when absent the field stays -1 and Retries() falls back to
    // the verb's default.
    sub->add_option("--retries", common.retries,
                    "Further attempts when no answer came (default " +
                        std::to_string(retries) + ")")
        ->check(CLI::Range(0, 100));
    sub->add_flag("--broadcast-reply", common.broadcastReply,
                  "Ask the device to answer by broadcast to port 1069 (flag "
                  "0x40), as for a device on a foreign subnet");
    AddFormatOptions(sub, common, "Print the outcome as a JSON object");
}

void AddCredentialOptions(CLI::App* sub, CredentialOptions& credentials) {
    sub->add_option("--user", credentials.user,
                    "User name for the device's credential check");
    CLI::Option* password =
        sub->add_option("--password", credentials.password,
                        "Password (visible to other local users; "
                        "prefer --password-file)");
    CLI::Option* file =
        sub->add_option("--password-file", credentials.passwordFile,
                        "File whose first line is the password ('-': stdin)");
    // Giving both --password and --password-file is refused at parse time.
    password->excludes(file);
}

}  // namespace peer
