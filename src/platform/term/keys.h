// Key presses from a terminal's bytes: arrows, Enter, Backspace, Ctrl-C, the end of input
// and typed text.
#pragma once

#include <string>

namespace platform::term {

enum class Key { Up, Down, Enter, Backspace, Interrupt, EndOfInput, Text, Other };

struct KeyPress {
    Key key = Key::Other;
    std::string text;  // the typed character's bytes, for Key::Text
};

// Reads one key at a time from a descriptor it does not own; blocks for the next byte.
class KeyReader {
public:
    explicit KeyReader(int fd) : fd_(fd) {}
    KeyPress next();

private:
    // The next byte; -1 at the end of input or on a read error.
    int byte();

    int fd_;
};

}  // namespace platform::term
