// CommandLine: the CLI11 application built from the verb table, and the
// run of the verb it chose.
#include "tools/namer/cli/CommandLine.h"

#include <istream>
#include <ostream>

#include <CLI/CLI.hpp>

namespace peer {

namespace {

// Without --format, the --json flag alone picks JSON or the table. The dereference relies on the
// IsMember check of --format, which admits only table, json and csv; --json beside any format but
// json is a usage error.
OutputFormat ConvertFormat(const CommonOptions& common) {
    if (common.format.empty())
        return common.json ? OutputFormat::Json : OutputFormat::Table;
    const OutputFormat format = *ParseOutputFormat(common.format);
    if (common.json && format != OutputFormat::Json)
        throw UsageError("--json and --format " + common.format + " disagree");
    return format;
}

}  // namespace

ParseOutcome ParseCommandLine(int argc, const char* const argv[],
                              std::istream& in, std::ostream& out,
                              std::ostream& err,
                              const PasswordPrompt& askPassword) {
    CLI::App app{
        "namer: find and configure the devices of the name service on the "
        "local network"};
    app.name("namer");
    // Exactly one verb is required, so after a successful parse get_subcommands().front() always
    // exists.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("namer ") + NAMER_VERSION);
    app.footer(
        "Also: load MAC --target ADDR  keep pings in flight against one "
        "device and measure it (namer load --help)");
    CommonOptions common;
    // One command object is made per verb before parsing so each can define its options on its own
    // subcommand; commands[i] stays paired with Verbs()[i], which the lookup after parsing relies
    // on.
    std::vector<std::unique_ptr<VerbCommand>> commands;
    for (const Verb& verb : Verbs()) {
        CLI::App* sub = app.add_subcommand(verb.name, verb.help);
        // An empty group keeps the verb out of CLI11's help listing while it still parses.
        if (verb.hidden) sub->group("");
        commands.push_back(verb.make());
        commands.back()->Define(*sub, common, verb.retries);
    }
    try {
        app.parse(argc, argv);
        const std::string chosen = app.get_subcommands().front()->get_name();
        for (size_t i = 0; i < Verbs().size(); ++i) {
            if (chosen != Verbs()[i].name) continue;
            // These three are set before the verb's Convert, which may read the default retries,
            // the output format and the password prompt, and may still change the format.
            common.defaultRetries = Verbs()[i].retries;
            common.output = ConvertFormat(common);
            common.askPassword = askPassword;
            commands[i]->Convert(common, in);
            Invocation run;
            run.verb = &Verbs()[i];
            run.command = std::move(commands[i]);
            // The format is read back from `common` after Convert, so a verb's change (for example
            // through CsvOnly) takes effect.
            run.format = common.output;
            run.bind = common.Bind();
            run.interfaces = common.interfaces;
            return ParseOutcome{std::move(run), ExitSuccess};
        }
    } catch (const CLI::ParseError& error) {
        // CLI11 signals --help and --version as parse errors with exit code 0; app.exit prints
        // their text to `out`.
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
    // Reached for either error path, giving ExitUsage.
    return ParseOutcome{std::nullopt, ExitUsage};
}

int RunInvocation(Invocation& run, DatagramChannel* channel, std::ostream& out,
                  std::ostream& err, bool terminal, const ChannelFactory& more,
                  bool inTerminal, bool errTerminal) {
    const std::unique_ptr<Writer> writer =
        MakeWriter(run.format, out, terminal);
    // The session sends progress lines to `err` prefixed with "namer: "; the writer outlives the
    // verb's Run, which uses it through the session.
    Session session{*writer,
                    err,
                    [&err](const std::string& line) {
                        err << "namer: " << line << std::endl;
                    },
                    channel,
                    more,
                    terminal,
                    inTerminal,
                    errTerminal};
    return run.command->Run(session);
}

}  // namespace peer
