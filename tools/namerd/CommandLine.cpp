// CommandLine: flags through CLI11, then the configuration file, then the
// checks of OptionValues.
#include "tools/namerd/CommandLine.h"

#include <CLI/CLI.hpp>

#include "tools/namerd/ConfigFile.h"
#include "tools/namerd/HelloSize.h"
#include "tools/namerd/OptionValues.h"

namespace namerd {

namespace {

// The help footer is built once at static initialisation. HelloMax is spliced into it, so the
// stated limit follows the constant.
const std::string Footer = R"(
Device texts must fit their fields: text37 and text38 at most 15 characters,
text39 at most 31, text40 at most 63; a longer text is refused. The services
must fit a hello of )" + std::to_string(HelloMax) +
                           R"( bytes.

Configuration file: a JSON object of at most 65536 bytes whose keys are the
long option names without dashes, e.g.
{"interface": ["eth0"], "service": ["http=80"], "users": "users"}.
Relative paths in it are taken from the file's folder.

Users file: one "user:HASH" line per user (user names of at most 62
characters), '#' starts a comment; HASH is a salted crypt(3) hash such as
"namerd --hash-password USER" prints (yescrypt by default). Clear-text or
legacy (DES, MD5) hashes are refused. A credential that does not match, or an
unknown user, is refused with status 10. From the third failed check in a row,
until one is accepted or a minute passes without a failure, about one check a
second (at most two) is made, drawn at random; the others get status 11.

Settings hook: run without a shell, stdin from /dev/null, with only PATH and
NAMER_INTERFACE, NAMER_NAME, NAMER_AUTO (0 or 1), NAMER_ADDRESS, NAMER_NETMASK,
NAMER_GATEWAY, NAMER_EXTRA (dotted quads) and NAMER_SETTINGS_TEXT in its
environment; all but PATH and NAMER_INTERFACE come from the peer. A name that
is not 1 to 15 characters of A-Z a-z 0-9 . _ - or starts with '-', or a
settings text with anything but printable ASCII, is refused without running
the hook (result 12). Host hook: run the same way with the code as its one
argument and only PATH in its environment. A hook's exit status is the result;
a hook that cannot start, dies of a signal or outlives --hook-timeout gives 2.
One hook runs at a time, and the same hook (the host hook per code) again only
1 s after its last run ended, or as long after as that run took; a run refused
so gives 11. The hooks and the users file, and every folder above them,
must be owned by root and writable by neither group nor others.

Exit status: 0 after SIGINT or SIGTERM, 1 when serving failed, 2 on a bad flag
or configuration.)";

// Adds one CLI11 option per SettingNames entry, in table order, so options[i] belongs to
// SettingNames[i]; FlagSettings depends on this pairing. Entries with a valueName take a value,
// and the others are plain flags. A repeatable entry takes one value per occurrence and keeps all
// of them, so "--service a --service b" yields both.
void AddSettingOptions(CLI::App& app, std::vector<CLI::Option*>& options) {
    for (size_t i = 0; i < SettingNameCount; ++i) {
        const SettingName& setting = SettingNames[i];
        const std::string flag = std::string("--") + setting.name;
        CLI::Option* option = setting.valueName
                                  ? app.add_option(flag, setting.help)
                                        ->type_name(setting.valueName)
                                  : app.add_flag(flag, setting.help);
        if (setting.repeatable)
            option->expected(1)->multi_option_policy(
                CLI::MultiOptionPolicy::TakeAll);
        options.push_back(option);
    }
}

// Flags given on the command line override the file's settings of the
// same name.
SettingSource FlagSettings(const std::vector<CLI::Option*>& options) {
    // Only options that were given are collected. A plain flag becomes the text "true", the same
    // text that a JSON true in the file turns into. The origin "--name" is what later error
    // messages cite.
    SettingSource flags;
    for (size_t i = 0; i < SettingNameCount; ++i) {
        const CLI::Option* option = options[i];
        if (option->count() == 0) continue;
        const std::string name = SettingNames[i].name;
        flags[name] = {SettingNames[i].valueName
                           ? option->results()
                           : std::vector<std::string>{"true"},
                       "--" + name};
    }
    return flags;
}

CommandLine Fail(const std::string& text) {
    CommandLine result;
    result.action = Action::UsageError;
    result.text = text;
    return result;
}

}  // namespace

// The order is: parse the flags, handle help, version or --hash-password, read the file if
// --config was given, lay the flags over the file's settings, then check everything with
// BuildOptions.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CLI::App app(
        "Reference host of the device name service: announces this "
        "machine and answers peers on UDP port 1069.",
        "namerd");
    app.footer(Footer);
    app.set_version_flag("--version", std::string("namerd ") + NAMERD_VERSION);
    std::string configPath;
    CLI::Option* config =
        app.add_option("--config", configPath,
                       "Read settings from this JSON file first")
            ->type_name("FILE");
    std::vector<CLI::Option*> options;
    AddSettingOptions(app, options);
    std::string user;
    CLI::Option* hashPassword =
        app.add_option(
               "--hash-password", user,
               "Read a password from stdin (no echo on a terminal) and print "
               "a users-file line USER:HASH. USER defaults to admin")
            ->type_name("[USER]")
            ->expected(0, 1);

    // CLI11's parse(argc, argv) skips argv[0], so a program name goes first. The c_str pointers
    // stay valid because `arguments` outlives the parse.
    std::vector<const char*> argv{"namerd"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        CommandLine result;
        result.action = Action::ShowText;
        result.text = app.help();
        return result;
    } catch (const CLI::CallForVersion&) {
        CommandLine result;
        result.action = Action::ShowText;
        result.text = std::string("namerd ") + NAMERD_VERSION + "\n";
        return result;
    } catch (const CLI::ParseError& error) {
        return Fail(std::string(error.what()) + " (see --help)");
    }

    CommandLine result;
    // --hash-password wins over everything else: the configuration file is not read and no setting
    // is checked. It may be given bare, and then the user is "admin".
    if (hashPassword->count() > 0) {
        result.action = Action::HashPassword;
        result.user = user.empty() ? "admin" : user;
        return result;
    }
    SettingSource settings;
    // The file is read first so that flags can override it afterwards.
    if (config->count() > 0) {
        ConfigOutcome file = ReadConfigFile(configPath);
        if (!file.error.empty()) return Fail(file.error);
        settings = std::move(file.settings);
    }
    // Each flag replaces the file's whole entry for that key. For example, a file with "service":
    // ["http=80"] and the flag --service ssh=22 give only ssh=22.
    for (auto& [name, value] : FlagSettings(options)) settings[name] = value;
    // Any error from the checks in BuildOptions becomes a UsageError, so the daemon exits with
    // status 2.
    OptionsOutcome checked = BuildOptions(settings);
    if (!checked.error.empty()) return Fail(checked.error);
    result.action = Action::Serve;
    result.options = std::move(checked.options);
    return result;
}

}  // namespace namerd
