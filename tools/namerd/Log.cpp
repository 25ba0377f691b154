// Log: serialised, prefixed lines on stderr.
#include "tools/namerd/Log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace namerd {

namespace {

// Held only for the write and flush, so that lines from different threads do not interleave.
std::mutex logLock;
// Atomic because LogDetail reads it on any thread without taking the lock.
std::atomic<bool> detailed{false};

// Whether stderr is the journal, looked at once: the stream does not
// change while namerd runs.
bool ToJournal() {
    // A function-local static is initialised once, on the first line logged, and that
    // initialisation is thread-safe.
    static const bool journal =
        IsJournalStream(std::getenv("JOURNAL_STREAM"), STDERR_FILENO);
    return journal;
}

void Write(LogLevel level, const std::string& text) {
    // The line is built before the lock is taken, so the lock covers only the write; the flush
    // after each line makes it appear at once even when stderr is buffered.
    const std::string line = LinePrefix(level, ToJournal()) + text + "\n";
    std::lock_guard<std::mutex> hold(logLock);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void LogError(const std::string& text) { Write(LogLevel::Error, text); }

void LogWarning(const std::string& text) { Write(LogLevel::Warning, text); }

void LogLine(const std::string& text) { Write(LogLevel::Info, text); }

void LogDetail(const std::string& text) {
    if (detailed.load()) Write(LogLevel::Debug, text);
}

void SetDetailedLogging(bool on) { detailed.store(on); }

std::string LinePrefix(LogLevel level, bool toJournal) {
    if (!toJournal) return "namerd: ";
    // The level's numeric value becomes the priority, e.g. Warning gives "<4>".
    return "<" + std::to_string(static_cast<int>(level)) + ">";
}

bool IsJournalStream(const char* journalStream, int fd) {
    uintmax_t device = 0, inode = 0;
    int used = 0;
    // The value must be exactly two decimal numbers joined by a colon: %n records how many
    // characters were consumed and does not count towards sscanf's result, so trailing text such
    // as "8:12x" is refused.
    if (!journalStream ||
        std::sscanf(journalStream, "%ju:%ju%n", &device, &inode, &used) != 2 ||
        journalStream[used] != '\0')
        return false;
    struct stat status;
    return fstat(fd, &status) == 0 && status.st_dev == device &&
           status.st_ino == inode;
}

std::string Quoted(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // A quote or backslash gets a backslash; any other byte outside printable ASCII becomes
        // two lowercase hex digits, e.g. a tab gives \x09 and byte 0xE9 gives \xe9.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        }
    }
    return out + "\"";
}

}  // namespace namerd
