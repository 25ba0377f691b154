// Verb: one command of namer (discover, ping, ...) and the table of them.
//
// A verb is one row of the table in VerbTable.cpp and one file in verbs/
// holding a VerbCommand: its options, their conversion into the peer
// library's request, and its run, which hands the results to the writer
// chosen once for the run (output/Writer.h).  Nothing outside its file
// knows a verb's options.
#ifndef TOOLS_NAMER_CLI_VERB_H
#define TOOLS_NAMER_CLI_VERB_H

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/namer/cli/CommonOptions.h"
#include "tools/namer/cli/ExitStatus.h"
#include "tools/namer/output/Writer.h"
#include "tools/namer/peer/DatagramChannel.h"
#include "tools/namer/peer/Notes.h"
#include "tools/namer/peer/Peer.h"

namespace peer {

// What a verb's run gets.
struct Session {
    Writer& out;
    std::ostream& err;
    Notes notes;  // "namer: <line>" on err
    // The tool's sockets; null for a verb that opens its own.
    DatagramChannel* channel = nullptr;
    ChannelFactory openChannel;  // more channels like it (apply's jobs)
    bool terminal = false;       // stdout is a terminal
    bool inTerminal = false;     // stdin is one: someone can answer
    bool errTerminal = false;    // err is one: progress can be drawn
};

// What a verb needs of the tool's sockets.
struct ChannelNeeds {
    bool open = true;       // false: the verb opens sockets of its own
    bool requests = true;   // sockets that send, besides the listeners
    bool watching = false;  // listeners take every datagram and must open
};

class VerbCommand {
public:
    virtual ~VerbCommand() = default;
    // Adds the verb's options to its subcommand; those every verb shares
    // go to `common`.  `retries` is the verb's default from its row.
    virtual void Define(CLI::App& sub, CommonOptions& common, int retries) = 0;
    // Converts what was typed, after `common` was converted; throws
    // UsageError.  `in` is read for a password file or plan named "-".
    virtual void Convert(CommonOptions& common, std::istream& in) = 0;
    // What the run needs of the sockets, given whether stdout is a
    // terminal.
    virtual ChannelNeeds Needs(bool terminal) const;
    // The process exit status (ExitStatus.h).
    virtual int Run(Session& session) = 0;
};

// A verb whose conversion yields one request of the peer library.
template <typename Request>
class RequestVerb : public VerbCommand {
public:
    Request request;
};

struct Verb {
    const char* name;
    const char* help;  // one line
    int retries;       // default of --retries, where the verb takes it
    std::unique_ptr<VerbCommand> (*make)();
    bool hidden;  // left out of the list of commands in --help
};

// Every verb, in the order --help lists them.
const std::vector<Verb>& Verbs();

}  // namespace peer

#endif
