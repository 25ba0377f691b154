// ProgressLine: one line on a terminal that tells how far a long run is
// ("12 of 40 done, 8 in flight"), redrawn in place and taken away before
// anything else is printed on that terminal, so that results and notes
// never land in the middle of it.
#ifndef TOOLS_NAMER_OUTPUT_PROGRESSLINE_H
#define TOOLS_NAMER_OUTPUT_PROGRESSLINE_H

#include <iosfwd>
#include <string>

namespace peer {

class ProgressLine {
public:
    // Draws on `out`, and only when `terminal` says it is one.
    ProgressLine(std::ostream& out, bool terminal);
    ~ProgressLine();  // erases the line
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Replaces the line with `text`.
    void Show(const std::string& text);
    // Takes the line away (the cursor stays at the start of the line).
    void Erase();

private:
    std::ostream& out_;
    bool terminal_;
    bool shown_ = false;
};

}  // namespace peer

#endif
