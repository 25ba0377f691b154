// CommandLine: CLI11 set-up and the conversion into an Invocation.
#include "tools/namer/CommandLine.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>

#include <CLI/CLI.hpp>

#include "namer/wire/Protocol.h"
#include "tools/namer/AddressText.h"
#include "tools/namer/Discovery.h"
#include "tools/namer/NumberText.h"
#include "tools/namer/OptionChecks.h"
#include "tools/namer/PasswordFile.h"
#include "tools/namer/ProtocolNames.h"
#include "tools/namer/SettingsCheck.h"

namespace peer {

namespace {

// Defaults used when the option is absent: 1 second per attempt of an addressed command, and 5
// seconds to look for a device at its new address.
constexpr auto kAddressedTimeout = std::chrono::milliseconds(1000);
constexpr auto kConfirmWait = std::chrono::seconds(5);

// Longest time any option may give, in seconds (about 11 days): far above
// any use, far below what the clock's duration can hold.
constexpr double kMaxSeconds = 1e6;

// The options as typed; converted once parsing succeeded.
struct Typed {
    // One set of fields is shared by every subcommand. This works because exactly one subcommand
    // is parsed per run.
    std::string target = "255.255.255.255";
    std::string bind = "0.0.0.0";
    std::vector<std::string> interfaces;
    bool broadcastReply = false;
    bool force = false;
    // 0 means --wait was not given, and kConfirmWait applies.
    double wait = 0;
    // 0 means --timeout was not given, and each verb picks its own default in Convert.
    double timeout = 0;
    // -1 means --retries was not given. Convert then uses 2 for ping, get, status and supports,
    // and 0 for set-ip, action and apply, matching the help texts.
    int retries = -1;
    bool json = false;
    std::string format;
    bool verbose = false;
    std::string type;
    // Entry i holds the text for record 37+i. textGiven marks that it was given, so an empty text
    // still becomes a filter.
    std::string texts[4];
    bool textGiven[4] = {false, false, false, false};
    int rounds = 1;
    std::string mac;
    int count = 0;
    double interval = 1.0;
    std::vector<std::string> types;
    bool dhcp = false;
    bool notify = false;
    // The gateway and extra defaults are valid IPv4 text, so Ipv4() can parse them even when the
    // options are absent.
    std::string address, netmask, gateway = "0.0.0.0", extra = "0.0.0.0";
    std::optional<std::string> name;
    std::string settingsText;
    // These are optional so that an absent option can be told from an empty one, as
    // ConvertCredentials requires.
    std::optional<std::string> user, password, passwordFile;
    std::string command;
    double duration = 0;
    bool plan = false;
    std::string planPath;
    bool dryRun = false;
    int jobs = 8;
    std::string range;
    bool table = false;
    double age = 30;
    double queryEvery = 10;
};

// Thrown by the conversion steps after CLI11 has parsed. ParseCommandLine catches it and reports
// it with ExitUsage.
class UsageError {
public:
    explicit UsageError(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

bool ValidRecordType(const std::string& text) {
    return ParseRecordType(text).has_value();
}
bool ValidCommand(const std::string& text) {
    return ParseCommand(text).has_value();
}

// "N" or "N/SUB".
std::optional<DeviceKind> ParseDeviceKind(const std::string& text) {
    // "12" gives type 12 and subtype 0, and "12/3" gives type 12 and subtype 3. Without a slash,
    // substr(0, npos) takes the whole text. Each part goes through ParseDecimal with 255 as its
    // second argument.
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
bool ValidDeviceKind(const std::string& text) {
    return ParseDeviceKind(text).has_value();
}

// A number of seconds: finite, positive (or zero when `zero` allows it) and
// at most kMaxSeconds.
CLI::Validator SecondsCheck(bool zero) {
    // A CLI11 validator returns an empty string to accept. For example, "-1", "nan" and "2e6" are
    // refused, and "0" is accepted only when `zero` is true.
    return CLI::Validator(
        [zero](std::string& text) {
            double value = 0;
            if (!CLI::detail::lexical_cast(text, value) ||
                !std::isfinite(value) || value < 0 || (value == 0 && !zero) ||
                value > kMaxSeconds)
                return text + " is not a number of seconds from " +
                       (zero ? "0" : "above 0") + " to " +
                       std::to_string(static_cast<long>(kMaxSeconds));
            return std::string();
        },
        "SECONDS");
}

// These checks run during parsing, so text that reached Convert has already passed. That is why
// Ipv4, ParseMac, ParseRecordType, ParseCommand and ParseDeviceKind are dereferenced there without
// a test.
const CLI::Validator kIpv4 =
    Checked("IPV4", "a dotted IPv4 address", ValidIpv4);
const CLI::Validator kMac =
    Checked("MAC", "a hardware address XX:XX:XX:XX:XX:XX", ValidMac);
const CLI::Validator kRecordType =
    Checked("TYPE", "a record type (0..255 or a name)", ValidRecordType);
const CLI::Validator kCommand =
    Checked("CMD", "a command (0..4294967295 or a name)", ValidCommand);
const CLI::Validator kDeviceKind =
    Checked("N[/SUB]", "a device type N or N/SUB (0..255)", ValidDeviceKind);

// Converts fractional seconds to clock ticks; for example, 2.5 becomes 2.5 s in the clock's
// resolution.
Clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(seconds));
}

// allow_extra_args(false) makes each --interface take one value, so the option must be repeated
// for several interfaces.
void AddInterfaceOption(CLI::App* sub, Typed& typed) {
    sub->add_option("--interface", typed.interfaces,
                    "Use only this local interface (repeatable; default: every "
                    "interface that is up, has a link and can broadcast)")
        ->type_name("NAME")
        ->allow_extra_args(false);
}

void AddSocketOptions(CLI::App* sub, Typed& typed,
                      const std::string& timeoutHelp) {
    sub->add_option(
           "--target", typed.target,
           "Device or broadcast address to send to (default 255.255.255.255)")
        ->check(kIpv4);
    sub->add_option("--timeout", typed.timeout, timeoutHelp)
        ->check(SecondsCheck(false));
    sub->add_option("--bind", typed.bind,
                    "Local address of the tool's sockets (default 0.0.0.0)")
        ->check(kIpv4);
    AddInterfaceOption(sub, typed);
}

void AddFormatOptions(CLI::App* sub, Typed& typed,
                      const std::string& jsonHelp) {
    sub->add_option("--format", typed.format,
                    "Output: table (default), json or csv")
        ->check(CLI::IsMember({"table", "json", "csv"}))
        ->type_name("FORMAT");
    sub->add_flag("--json", typed.json, jsonHelp + " (same as --format json)");
}

// A positional mac is required. defaultRetries appears only in the help text; the value actually
// used is set per verb in Convert, and the two must be kept in step.
CLI::App* AddAddressed(CLI::App& app, Typed& typed, const char* name,
                       const char* help, int defaultRetries) {
    CLI::App* sub = app.add_subcommand(name, help);
    sub->add_option("mac", typed.mac, "Hardware address of the device")
        ->required()
        ->check(kMac);
    AddSocketOptions(
        sub, typed,
        "Seconds to wait for the answer to each attempt (default 1)");
    sub->add_option("--retries", typed.retries,
                    "Further attempts when no answer came (default " +
                        std::to_string(defaultRetries) + ")")
        ->check(CLI::Range(0, 100));
    sub->add_flag("--broadcast-reply", typed.broadcastReply,
                  "Ask the device to answer by broadcast to port 1069 (flag "
                  "0x40), as for a device on a foreign subnet");
    AddFormatOptions(sub, typed, "Print the outcome as a JSON object");
    return sub;
}

// Only the exclusion between the two password sources is checked here. Pairing them with --user is
// checked in ConvertCredentials.
void AddCredentialOptions(CLI::App* sub, Typed& typed) {
    sub->add_option("--user", typed.user,
                    "User name for the device's credential check");
    CLI::Option* password =
        sub->add_option("--password", typed.password,
                        "Password (visible to other local users; "
                        "prefer --password-file)");
    CLI::Option* file =
        sub->add_option("--password-file", typed.passwordFile,
                        "File whose first line is the password ('-': stdin)");
    password->excludes(file);
}

std::string ReadPassword(const std::string& path, std::istream& in) {
    std::string password, error;
    if (!ReadPasswordFile(path, in, password, error))
        throw UsageError("--password-file: " + error);
    return password;
}

// Without --user no password may be given. With --user, exactly one password source is needed (the
// exclusion keeps it to one). A password file of "-" is read from `in`. CredentialsProblem gets
// the last word on the finished pair.
std::optional<Credentials> ConvertCredentials(const Typed& typed,
                                              std::istream& in) {
    if (!typed.user) {
        if (typed.password || typed.passwordFile)
            throw UsageError("--password needs --user");
        return std::nullopt;
    }
    if (!typed.password && !typed.passwordFile)
        throw UsageError("--user needs --password or --password-file");
    Credentials credentials;
    credentials.user = *typed.user;
    credentials.password = typed.password
                               ? *typed.password
                               : ReadPassword(*typed.passwordFile, in);
    if (std::optional<std::string> problem = CredentialsProblem(credentials))
        throw UsageError(*problem);
    return credentials;
}

// The dereference holds only for text that passed kIpv4 or is a built-in default; --netmask is
// tested for emptiness before it is used.
uint32_t Ipv4(const std::string& text) { return *ParseIpv4(text); }

// Without --format, --json decides. With both, they must agree: "--json --format json" is
// accepted, and "--json --format csv" is refused. IsMember already limited --format to a known
// word.
OutputFormat ConvertFormat(const Typed& typed) {
    if (typed.format.empty())
        return typed.json ? OutputFormat::Json : OutputFormat::Table;
    const OutputFormat format = *ParseOutputFormat(typed.format);
    if (typed.json && format != OutputFormat::Json)
        throw UsageError("--json and --format " + typed.format + " disagree");
    return format;
}

void ConvertSetIp(const Typed& typed, Invocation& run) {
    run.notify = typed.notify;
    // Rejects both --dhcp and --address given, and neither given. The CLI11 exclusion already
    // catches the first case; this check also catches the second.
    if (typed.dhcp == !typed.address.empty())
        throw UsageError("set-ip needs either --dhcp or --address");
    run.settings.automatic = typed.dhcp;
    if (!typed.dhcp) {
        run.address = Ipv4(typed.address);
        run.settings.netmask = Ipv4(typed.netmask);
        run.settings.gateway = Ipv4(typed.gateway);
        run.settings.extra = Ipv4(typed.extra);
        // Static settings are checked together. --force lets through a gateway outside the subnet.
        if (std::optional<std::string> problem =
                StaticSettingsProblem(*run.address, run.settings.netmask,
                                      run.settings.gateway, typed.force))
            throw UsageError("set-ip: " + *problem);
    }
    run.confirmWait =
        typed.wait > 0 ? Seconds(typed.wait) : Clock::duration(kConfirmWait);
    // The limits count bytes of the text as given, not characters.
    if (typed.settingsText.size() > MaxSettingsTextBytes)
        throw UsageError("--settings-text takes at most " +
                         std::to_string(MaxSettingsTextBytes) + " bytes");
    run.settings.text = typed.settingsText;
    if (typed.name && typed.name->size() > MaxNameBytes)
        throw UsageError("--name takes at most " +
                         std::to_string(MaxNameBytes) + " bytes");
    run.name = typed.name;
}

// Credentials are converted first, so a credentials error is reported even when the plan or range
// is also wrong. A plan file and --range are mutually exclusive, and one of them is required.
void ConvertApply(const Typed& typed, std::istream& in, Invocation& run) {
    run.verb = Verb::Apply;
    run.retries = typed.retries < 0 ? 0 : typed.retries;
    run.dryRun = typed.dryRun;
    run.jobs = typed.jobs;
    run.force = typed.force;
    run.confirmWait =
        typed.wait > 0 ? Seconds(typed.wait) : Clock::duration(kConfirmWait);
    const std::optional<Credentials> credentials =
        ConvertCredentials(typed, in);
    if (typed.range.empty() == typed.planPath.empty())
        throw UsageError("apply needs either a plan file or --range");
    if (!typed.range.empty()) {
        RangeRequest range;
        const std::optional<AddressRange> addresses =
            ParseAddressRange(typed.range);
        if (!addresses)
            throw UsageError(
                "--range wants FIRST-LAST, two IPv4 addresses at most 65536 "
                "apart");
        range.range = *addresses;
        // --range needs a netmask. The gateway falls back to 0.0.0.0. --match is stored in the
        // same field as discover's --type. The credentials are carried along for every device the
        // range picks.
        if (typed.netmask.empty()) throw UsageError("--range needs --netmask");
        range.netmask = Ipv4(typed.netmask);
        range.gateway = Ipv4(typed.gateway);
        if (!typed.type.empty()) range.match = ParseDeviceKind(typed.type);
        range.credentials = credentials;
        run.range = range;
        return;
    }
    // "-" reads the plan from `in`. A directory is refused before opening, and an unreadable file
    // as soon as opening fails. The plan's folder goes to ReadPlan; it is empty for a bare file
    // name.
    std::ifstream file;
    if (typed.planPath != "-") {
        std::error_code error;
        if (std::filesystem::is_directory(typed.planPath, error))
            throw UsageError(typed.planPath + " is a directory");
        file.open(typed.planPath);
        if (!file) throw UsageError("cannot read " + typed.planPath);
    }
    const std::string folder =
        std::filesystem::path(typed.planPath).parent_path().string();
    std::string problem;
    if (!ReadPlan(typed.planPath == "-" ? in : file, folder, credentials,
                  run.plan, problem))
        throw UsageError(typed.planPath + ": " + problem);
}

// The fields shared by all verbs are set whatever the subcommand. The target gets NamerPort, and
// the local endpoint gets port 0. Discover then replaces the addressed-command timeout default
// with DefaultDiscoveryWindow.
Invocation Convert(const CLI::App& app, const Typed& typed, std::istream& in) {
    Invocation run;
    const CLI::App* sub = app.get_subcommands().front();
    const std::string verb = sub->get_name();
    run.target = Endpoint{Ipv4(typed.target), NamerPort};
    run.local = Endpoint{Ipv4(typed.bind), 0};
    run.interfaces = typed.interfaces;
    run.broadcastReply = typed.broadcastReply;
    run.timeout =
        typed.timeout > 0 ? Seconds(typed.timeout) : kAddressedTimeout;
    run.format = ConvertFormat(typed);
    run.verbose = typed.verbose;
    if (!typed.mac.empty()) run.mac = *ParseMac(typed.mac);
    if (verb == "discover") {
        run.verb = Verb::Discover;
        if (typed.timeout <= 0) run.timeout = DefaultDiscoveryWindow;
        run.rounds = typed.rounds;
        run.planOut = typed.plan;
        // --plan writes CSV, so with --plan, --format may only be csv, and --json is refused.
        if (typed.plan && !typed.format.empty() &&
            run.format != OutputFormat::Csv)
            throw UsageError("--plan writes CSV; it takes no --format " +
                             typed.format);
        if (typed.plan && typed.json)
            throw UsageError("--plan writes CSV, not JSON");
        // The filters go out as records: the device kind first, then the texts of records 37 to 40
        // in order.
        if (!typed.type.empty())
            run.filters.push_back(
                WireRecord{Record::DeviceType,
                           EncodeDeviceKind(*ParseDeviceKind(typed.type))});
        for (int i = 0; i < 4; ++i)
            if (typed.textGiven[i])
                run.filters.push_back(
                    WireRecord{static_cast<uint8_t>(Record::DeviceText37 + i),
                               EncodeText(typed.texts[i])});
    } else if (verb == "ping") {
        run.verb = Verb::Ping;
        run.retries = typed.retries < 0 ? 2 : typed.retries;
        // An absent --count (0) means a single ping.
        run.count = typed.count > 0 ? typed.count : 1;
        run.interval = Seconds(typed.interval);
    } else if (verb == "get") {
        run.verb = Verb::Get;
        run.retries = typed.retries < 0 ? 2 : typed.retries;
        for (const std::string& type : typed.types)
            run.types.push_back(*ParseRecordType(type));
    } else if (verb == "set-ip") {
        run.verb = Verb::SetIp;
        run.retries = typed.retries < 0 ? 0 : typed.retries;
        ConvertSetIp(typed, run);
        run.credentials = ConvertCredentials(typed, in);
    } else if (verb == "status") {
        run.verb = Verb::Status;
        run.retries = typed.retries < 0 ? 2 : typed.retries;
    } else if (verb == "action") {
        run.verb = Verb::Action;
        run.retries = typed.retries < 0 ? 0 : typed.retries;
        run.credentials = ConvertCredentials(typed, in);
    } else if (verb == "supports") {
        run.verb = Verb::Supports;
        run.retries = typed.retries < 0 ? 2 : typed.retries;
        run.command = *ParseCommand(typed.command);
    } else if (verb == "apply") {
        ConvertApply(typed, in, run);
    } else {
        // Watch is the only subcommand left. A count or duration of 0 leaves that limit unset.
        // --duration takes precedence over --timeout.
        run.verb = Verb::Watch;
        run.liveTable = typed.table;
        if (typed.table && run.format != OutputFormat::Table)
            throw UsageError("--table and --format disagree");
        run.silentAge = Seconds(typed.age);
        run.queryEvery = Seconds(typed.queryEvery);
        if (typed.count > 0) run.watchCount = typed.count;
        const double duration =
            typed.duration > 0 ? typed.duration : typed.timeout;
        if (duration > 0) run.watchDuration = Seconds(duration);
    }
    return run;
}

void DefineCommands(CLI::App& app, Typed& typed) {
    // Exactly one subcommand is required, so Convert can take the front of the parsed subcommands.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("namer ") + NAMER_VERSION);
    // `load` opens sockets of its own and is parsed apart (LoadCommand.h).
    app.footer(
        "Also: load MAC --target ADDR  keep pings in flight against one "
        "device and measure it (namer load --help)");

    CLI::App* discover =
        app.add_subcommand("discover", "Find the devices on the network");
    AddSocketOptions(discover, typed,
                     "Seconds to collect answers in each round (default 2.5)");
    discover
        ->add_option("--type", typed.type,
                     "Only devices of type N (and subtype SUB; 0 or none: any)")
        ->check(kDeviceKind);
    // The lambda keeps i by value and typed by reference, and typed lives in ParseCommandLine for
    // the whole parse.
    for (int i = 0; i < 4; ++i) {
        const std::string flag = "--text" + std::to_string(37 + i);
        discover
            ->add_option_function<std::string>(
                flag,
                [&typed, i](const std::string& text) {
                    typed.texts[i] = text;
                    typed.textGiven[i] = true;
                },
                "Only devices whose text " + std::to_string(37 + i) +
                    " is exactly this")
            ->type_name("TEXT");
    }
    discover
        ->add_option("--rounds", typed.rounds,
                     "Queries to send; later ones silence the devices found")
        ->check(CLI::Range(1, 100));
    AddFormatOptions(discover, typed,
                     "Print a JSON object with the list of devices");
    discover->add_flag("--verbose", typed.verbose,
                       "Report every query and hello on stderr");

    CLI::App* ping = AddAddressed(
        app, typed, "ping", "Check that a device answers, and how fast", 2);
    ping->add_option("--count", typed.count, "Pings to send (default 1)")
        ->check(CLI::Range(1, 1000000));
    ping->add_option("--interval", typed.interval,
                     "Seconds between pings (default 1)")
        ->check(SecondsCheck(true));

    CLI::App* get = AddAddressed(app, typed, "get",
                                 "Read records that the device stores", 2);
    get->add_option("types", typed.types,
                    "Record types: numbers or " + RecordTypeWords())
        ->required()
        ->check(kRecordType);

    CLI::App* setIp = AddAddressed(
        app, typed, "set-ip", "Change the network settings of the device", 0);
    CLI::Option* dhcp =
        setIp->add_flag("--dhcp", typed.dhcp,
                        "Let the device obtain its address automatically");
    CLI::Option* address =
        setIp->add_option("--address", typed.address, "Static address")
            ->check(kIpv4);
    CLI::Option* netmask =
        setIp->add_option("--netmask", typed.netmask, "Netmask")->check(kIpv4);
    CLI::Option* gateway = setIp
                               ->add_option("--gateway", typed.gateway,
                                            "Gateway (default 0.0.0.0)")
                               ->check(kIpv4);
    CLI::Option* extra = setIp
                             ->add_option("--extra", typed.extra,
                                          "Further address (default 0.0.0.0)")
                             ->check(kIpv4);
    // --address and --netmask need each other. --dhcp excludes every static field, including
    // --gateway and --extra even though they have defaults.
    address->needs(netmask);
    netmask->needs(address);
    for (CLI::Option* option : {address, netmask, gateway, extra})
        dhcp->excludes(option);
    setIp->add_option("--name", typed.name,
                      "Name to give the device (default: the name it has now)");
    setIp->add_option("--settings-text", typed.settingsText,
                      "Settings text to send along");
    setIp->add_flag(
        "--notify", typed.notify,
        "Use the notifying variant, which also tells the device's host");
    setIp->add_flag("--force", typed.force,
                    "Send a gateway that lies outside the new subnet");
    setIp
        ->add_option("--wait", typed.wait,
                     "Seconds to look for the device at its new address after "
                     "it accepted (default 5)")
        ->check(SecondsCheck(false));
    AddCredentialOptions(setIp, typed);

    AddAddressed(app, typed, "status", "Ask the device's host for its status",
                 2);
    CLI::App* action =
        AddAddressed(app, typed, "action",
                     "Ask the device's host to carry out its action", 0);
    AddCredentialOptions(action, typed);

    CLI::App* supports = AddAddressed(
        app, typed, "supports", "Ask whether the device serves a command", 2);
    supports
        ->add_option("command", typed.command,
                     "Command: a number or " + CommandWords())
        ->required()
        ->check(kCommand);

    discover->add_flag("--plan", typed.plan,
                       "Print the devices as a plan for `namer apply` (CSV: "
                       "mac, address, netmask, gateway, dhcp, "
                       "name, settings_text)");

    CLI::App* apply = app.add_subcommand(
        "apply", "Give many devices the settings of a plan file (CSV)");
    apply->add_option(
        "plan", typed.planPath,
        "Plan file ('-': stdin): a header line, one row per device");
    apply
        ->add_option("--range", typed.range,
                     "Instead of a plan: give the matching devices consecutive "
                     "free addresses FIRST-LAST")
        ->type_name("FIRST-LAST");
    CLI::Option* rangeNetmask =
        apply
            ->add_option("--netmask", typed.netmask,
                         "With --range: the netmask to give")
            ->check(kIpv4);
    apply
        ->add_option(
            "--gateway", typed.gateway,
            "With --range: the gateway to give (default 0.0.0.0: none)")
        ->check(kIpv4);
    apply
        ->add_option("--match", typed.type,
                     "With --range: only devices of type N (and subtype SUB)")
        ->check(kDeviceKind)
        ->type_name("N[/SUB]");
    // Only --netmask is tied to --range by CLI11. --gateway and --match are accepted without it
    // and then ignored for a plan file.
    rangeNetmask->needs(apply->get_option("--range"));
    apply->add_flag(
        "--dry-run", typed.dryRun,
        "Check every row and say what would be done; send no settings");
    // The job count is limited to 1..256; ApplyAll opens one set of sockets per job beyond the
    // first.
    apply
        ->add_option("--jobs", typed.jobs,
                     "Devices in flight at once (default 8)")
        ->check(CLI::Range(1, 256));
    apply
        ->add_option("--timeout", typed.timeout,
                     "Seconds to wait for each device's answer (default 1)")
        ->check(SecondsCheck(false));
    apply
        ->add_option(
            "--retries", typed.retries,
            "Further attempts when a device did not answer (default 0)")
        ->check(CLI::Range(0, 100));
    apply
        ->add_option("--bind", typed.bind,
                     "Local address of the tool's sockets (default 0.0.0.0)")
        ->check(kIpv4);
    AddInterfaceOption(apply, typed);
    apply->add_flag("--force", typed.force,
                    "Send a gateway that lies outside the new subnet");
    apply
        ->add_option("--wait", typed.wait,
                     "Seconds to look for each device at its new address after "
                     "it accepted (default 5)")
        ->check(SecondsCheck(false));
    AddCredentialOptions(apply, typed);
    AddFormatOptions(apply, typed, "Print the results as a JSON object");

    CLI::App* watch = app.add_subcommand(
        "watch", "Print the hellos and boot-up probes that reach port 1069");
    watch->add_option("--count", typed.count, "Stop after this many")
        ->check(CLI::Range(1, 1000000000));
    watch
        ->add_option("--duration", typed.duration,
                     "Stop after this many seconds")
        ->check(SecondsCheck(false));
    watch->add_option("--timeout", typed.timeout, "Same as --duration")
        ->check(SecondsCheck(false));
    AddInterfaceOption(watch, typed);
    AddFormatOptions(watch, typed, "Print one JSON object per line");
    watch->add_flag("--table", typed.table,
                    "A live table of the devices, one row each (the default "
                    "when stdout is a terminal; keys: q quit, "
                    "r query now, s sort)");
    watch
        ->add_option("--age", typed.age,
                     "Table: seconds without a word until a device is silent "
                     "(default 30)")
        ->check(SecondsCheck(false));
    watch
        ->add_option("--query-every", typed.queryEvery,
                     "Table: seconds between discovery queries, so that quiet "
                     "devices show (default 10)")
        ->check(SecondsCheck(false));
}

}  // namespace

// Conversion runs inside the try block, so a UsageError from Convert is caught here. --help and
// --version arrive as a ParseError with exit code 0. They are printed by app.exit, and the result
// is no invocation with ExitSuccess. Every other error prints one line plus a hint, and returns
// ExitUsage.
ParseOutcome ParseCommandLine(int argc, const char* const argv[],
                              std::istream& in, std::ostream& out,
                              std::ostream& err) {
    CLI::App app{
        "namer: find and configure the devices of the name service on the "
        "local network"};
    app.name("namer");
    Typed typed;
    DefineCommands(app, typed);
    try {
        app.parse(argc, argv);
        return ParseOutcome{Convert(app, typed, in), ExitSuccess};
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() == 0) {
            app.exit(error, out, err);
            return ParseOutcome{std::nullopt, ExitSuccess};
        }
        err << "namer: " << error.what()
            << "\nRun with --help for more information.\n";
    } catch (const UsageError& error) {
        err << "namer: " << error.Message()
            << "\nRun with --help for more information.\n";
    }
    return ParseOutcome{std::nullopt, ExitUsage};
}

}  // namespace peer
