// ExitStatus: the process exit statuses of namer, the same for every verb.
#ifndef TOOLS_NAMER_CLI_EXITSTATUS_H
#define TOOLS_NAMER_CLI_EXITSTATUS_H

namespace peer {

constexpr int ExitSuccess = 0;
// Refused, no answer, nothing found, or the sockets failed.
constexpr int ExitFailure = 1;
// The command line was wrong (or a verb cannot run where it was started).
constexpr int ExitUsage = 2;

}  // namespace peer

#endif
