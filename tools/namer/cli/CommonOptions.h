// CommonOptions: the options that several verbs share (sockets, output
// format, the device addressed, credentials), as typed and converted, and
// the checks and conversions every verb file uses.
#ifndef TOOLS_NAMER_CLI_COMMONOPTIONS_H
#define TOOLS_NAMER_CLI_COMMONOPTIONS_H

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/namer/output/OutputFormat.h"
#include "tools/namer/peer/AddressInput.h"
#include "tools/namer/peer/Credentials.h"
#include "tools/namer/peer/RecordValues.h"
#include "tools/namer/peer/Route.h"

namespace peer {

// A command line that parsed but cannot run: one line for stderr.
class UsageError {
public:
    explicit UsageError(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

// Asks the user for a password with `prompt`; nothing when no password
// was typed.
using PasswordPrompt =
    std::function<std::optional<std::string>(const std::string& prompt)>;

// Longest time any option may give, in seconds (about 11 days): far above
// any use, far below what the clock's duration can hold.
constexpr double MaxSeconds = 1e6;

struct CommonOptions {
    // As typed.
    std::string target = "255.255.255.255";
    std::string bind = "0.0.0.0";
    std::vector<std::string> interfaces;
    bool broadcastReply = false;
    double timeout = 0;
    int retries = -1;  // -1: the verb's default
    bool json = false;
    std::string format;
    std::string mac;

    // Set before the verb converts its own options: the verb's default
    // retries and the output format (which a verb may still change).
    int defaultRetries = 0;
    OutputFormat output = OutputFormat::Table;
    // Where --user without a password asks for one; null where nobody can
    // answer (stdin is not a terminal).
    PasswordPrompt askPassword;

    Endpoint Target() const;  // the target at port 1069
    uint32_t Bind() const;
    // --timeout, or `otherwise` when not given.
    Clock::duration Timeout(Clock::duration otherwise) const;
    int Retries() const;  // --retries, or the verb's default
    // Whether the results go out as the table for people.
    bool TableOutput() const;
    // For an option that writes CSV whatever --format says (`option`):
    // CSV becomes the output; throws UsageError when --format or --json
    // asked for another.
    void CsvOnly(const std::string& option);
    // The device of an addressed verb: mac, target, reply flag, timeout
    // (default 1 s) and retries.
    Addressing Device() const;
};

// What every verb's --user, --password and --password-file give.
struct CredentialOptions {
    std::optional<std::string> user, password, passwordFile;

    // Nothing without --user; `in` is read for --password-file -, and
    // `ask` asked for a password neither option gives.  Throws UsageError
    // for a half-given or unusable pair.
    std::optional<Credentials> Convert(std::istream& in,
                                       const PasswordPrompt& ask) const;
};

Clock::duration Seconds(double seconds);
// A number of seconds: finite, positive (or zero when `zero` allows it) and
// at most MaxSeconds.
CLI::Validator SecondsCheck(bool zero);

extern const CLI::Validator Ipv4Check;
// Hardware addresses, netmasks and addresses in every form the peer
// library reads (peer/AddressInput.h).
extern const CLI::Validator MacCheck;
extern const CLI::Validator NetmaskCheck;
extern const CLI::Validator AddressCheck;
extern const CLI::Validator DeviceKindCheck;
uint32_t Ipv4(const std::string& text);  // a text Ipv4Check accepted
uint64_t Mac(const std::string& text);   // a text MacCheck accepted
// A text NetmaskCheck accepted; nothing for an empty one.
std::optional<uint32_t> Netmask(const std::string& text);
AddressWithMask Address(const std::string& text);  // AddressCheck accepted
// "N" or "N/SUB".
std::optional<DeviceKind> ParseDeviceKind(const std::string& text);

void AddInterfaceOption(CLI::App* sub, CommonOptions& common);
// --target, --timeout (with `timeoutHelp`), --bind and --interface.
void AddSocketOptions(CLI::App* sub, CommonOptions& common,
                      const std::string& timeoutHelp);
// --format and --json (with `jsonHelp`).
void AddFormatOptions(CLI::App* sub, CommonOptions& common,
                      const std::string& jsonHelp);
// The device's MAC, the socket options, --retries (default `retries`),
// --broadcast-reply and the format options.
void AddAddressedOptions(CLI::App* sub, CommonOptions& common, int retries);
void AddCredentialOptions(CLI::App* sub, CredentialOptions& credentials);

}  // namespace peer

#endif
