// Log: serialised, prefixed lines on stderr.
#include "tools/namerd/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace namerd {

namespace {

std::mutex logLock;
std::atomic<bool> detailed{false};

}  // namespace

void LogLine(const std::string& text) {
    const std::string line = "namerd: " + text + "\n";
    std::lock_guard<std::mutex> hold(logLock);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void LogDetail(const std::string& text) {
    if (detailed.load()) LogLine(text);
}

void SetDetailedLogging(bool on) { detailed.store(on); }

std::string Quoted(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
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
