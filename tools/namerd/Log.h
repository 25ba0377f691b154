// Log: the daemon's event log.  One line per event on stderr, each starting
// with "namerd: "; lines written by different threads never interleave.
#ifndef NAMERD_LOG_H
#define NAMERD_LOG_H

#include <string>
#include <string_view>

namespace namerd {

// Writes "namerd: <text>" and a newline.
void LogLine(const std::string& text);

// Writes the line only when detailed logging (--verbose) is on.
void LogDetail(const std::string& text);
void SetDetailedLogging(bool on);

// Text that came from outside (a peer, a file) made safe for one log line:
// in double quotes; printable ASCII stays, a quote or backslash gets a
// backslash, every other byte becomes \xNN.
std::string Quoted(std::string_view text);

}  // namespace namerd

#endif
