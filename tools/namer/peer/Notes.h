// Notes: what an operation has to tell while it runs, besides its result:
// a warning (credentials that go out as a broadcast), or why a step failed
// (a device that did not answer).  One line of text each, without the
// program's name; the front end decides where it goes.
#ifndef TOOLS_NAMER_PEER_NOTES_H
#define TOOLS_NAMER_PEER_NOTES_H

#include <functional>
#include <string>

namespace peer {

using Notes = std::function<void(const std::string& line)>;

// Hands `line` to `notes` when there is a receiver.
inline void Note(const Notes& notes, const std::string& line) {
    if (notes) notes(line);
}

}  // namespace peer

#endif
