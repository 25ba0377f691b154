// Log: the daemon's event log.  One line per event on stderr; lines
// written by different threads never interleave.
//
// Each line has a level.  When stderr is the journal's stream (systemd
// names it in $JOURNAL_STREAM), a line starts with the level as a priority
// prefix, "<3>" error, "<4>" warning, "<6>" info, "<7>" debug, which
// journald takes off and keeps as the entry's priority; elsewhere, on a
// terminal or in a pipe, every line starts with "namerd: ".
#ifndef NAMERD_LOG_H
#define NAMERD_LOG_H

#include <string>
#include <string_view>

namespace namerd {

// The values are the syslog priorities.
enum class LogLevel { Error = 3, Warning = 4, Info = 6, Debug = 7 };

// Something failed: namerd cannot serve, or cannot do what it was asked.
void LogError(const std::string& text);
// Something that may need the administrator's eye, namerd carries on.
void LogWarning(const std::string& text);
// What namerd does.
void LogLine(const std::string& text);
// Only when detailed logging (--verbose) is on.
void LogDetail(const std::string& text);
void SetDetailedLogging(bool on);

// The start of a line of `level`: its priority prefix for the journal,
// "namerd: " otherwise.
std::string LinePrefix(LogLevel level, bool toJournal);

// True when `journalStream` (the value of $JOURNAL_STREAM, "DEVICE:INODE"
// in decimal; null when unset) names the file open on `fd`.
bool IsJournalStream(const char* journalStream, int fd);

// Text that came from outside (a peer, a file) made safe for one log line:
// in double quotes; printable ASCII stays, a quote or backslash gets a
// backslash, every other byte becomes \xNN.
std::string Quoted(std::string_view text);

}  // namespace namerd

#endif
