// ProgressLine: carriage return and erase-line control on a terminal.
#include "tools/namer/output/ProgressLine.h"

#include <ostream>

namespace peer {

namespace {

constexpr const char* EraseLine = "\r\x1b[K";

}  // namespace

ProgressLine::ProgressLine(std::ostream& out, bool terminal)
    : out_(out), terminal_(terminal) {}

ProgressLine::~ProgressLine() { Erase(); }

void ProgressLine::Show(const std::string& text) {
    if (!terminal_) return;
    out_ << EraseLine << text << std::flush;
    shown_ = true;
}

void ProgressLine::Erase() {
    if (!shown_) return;
    out_ << EraseLine << std::flush;
    shown_ = false;
}

}  // namespace peer
