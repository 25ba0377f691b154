// TerminalInput: a line typed on the controlling terminal (/dev/tty), for
// a password (not echoed) or an answer to a question, whatever stdin and
// stdout are.
#ifndef TOOLS_NAMER_CLI_TERMINALINPUT_H
#define TOOLS_NAMER_CLI_TERMINALINPUT_H

#include <optional>
#include <string>

namespace peer {

// Whether stdin is a terminal: the user is there to answer.
bool StdinIsTerminal();

// Writes `prompt` on the terminal and reads one line there (at most 4096
// bytes, without its newline).  With `echo` false the typing is not shown,
// and the terminal's echo comes back also when Ctrl-C (or SIGTERM, SIGHUP,
// SIGQUIT) ends the process meanwhile.  Nothing when there is no
// terminal, at end of input, or when a signal cut the read short.
std::optional<std::string> ReadTerminalLine(const std::string& prompt,
                                            bool echo);

}  // namespace peer

#endif
