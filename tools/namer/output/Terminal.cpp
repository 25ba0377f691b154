// Terminal: the decoding of keys and the drawing of the screen, the same
// escape sequences on every platform; the rest is the platform's (linux/,
// windows/).
#include "tools/namer/output/Terminal.h"

namespace peer {

namespace {

// The key that a CSI or SS3 sequence ending in `final` with the number
// `number` names; Text (none) for the others.
KeyName SequenceKey(char final, int number) {
    switch (final) {
    case 'A':
        return KeyName::Up;
    case 'B':
        return KeyName::Down;
    case 'H':
        return KeyName::Home;
    case 'F':
        return KeyName::End;
    case '~':
        if (number == 1 || number == 7) return KeyName::Home;
        if (number == 4 || number == 8) return KeyName::End;
        if (number == 5) return KeyName::PageUp;
        if (number == 6) return KeyName::PageDown;
        break;
    }
    return KeyName::Text;
}

}  // namespace

std::vector<Key> DecodeKeys(const std::string& bytes) {
    std::vector<Key> keys;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\x1b') {
            const bool sequence = i + 1 < bytes.size() &&
                                  (bytes[i + 1] == '[' || bytes[i + 1] == 'O');
            if (!sequence) {
                keys.push_back(Key{KeyName::Escape, 0});
                continue;
            }
            // Parameters (digits and ';') up to the final byte.
            size_t end = i + 2;
            int number = 0;
            while (end < bytes.size() &&
                   ((bytes[end] >= '0' && bytes[end] <= '9') ||
                    bytes[end] == ';')) {
                if (bytes[end] != ';' && number < 100)
                    number = number * 10 + (bytes[end] - '0');
                ++end;
            }
            if (end == bytes.size()) break;  // cut short: dropped
            const KeyName name = SequenceKey(bytes[end], number);
            if (name != KeyName::Text) keys.push_back(Key{name, 0});
            i = end;
        } else if (c == '\r' || c == '\n') {
            keys.push_back(Key{KeyName::Enter, 0});
        } else if (c == '\x7f' || c == '\b') {
            keys.push_back(Key{KeyName::Backspace, 0});
        } else if (c >= ' ' && c <= '~') {
            keys.push_back(Key{KeyName::Text, c});
        }
    }
    return keys;
}

void Terminal::Draw(const std::vector<std::string>& lines) {
    std::string screen = "\x1b[H";
    const size_t height = Height();
    for (size_t i = 0; i < lines.size() && i < height; ++i) {
        screen += lines[i];
        screen += "\x1b[K";
        if (i + 1 < height) screen += "\r\n";
    }
    screen += "\x1b[J";
    WriteAll(1, screen);  // stdout
}

}  // namespace peer
