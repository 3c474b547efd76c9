// The terminal of an interactive run: keys from a descriptor, drawing with ANSI sequences on
// a stream. The input is put in raw mode only while a menu or prompt waits.
#pragma once

#include <ostream>

#include "platform/term/terminal.h"

namespace platform::term {

class TtyTerminal : public Terminal {
public:
    // `in` stays the caller's.
    TtyTerminal(int in, std::ostream& out) : in_(in), out_(out) {}

    // Up and Down move the marker (stopping at the ends); Enter takes the marked item.
    Result<std::string> select(std::string_view label, const std::vector<std::string>& items) override;
    // Typed text and Backspace edit the line; the validation's message shows below it while
    // it refuses, and Enter is taken only when it accepts.
    Result<std::string> prompt(std::string_view label, const Validate& validate) override;
    std::ostream& out() override { return out_; }

private:
    int in_;
    std::ostream& out_;
};

}  // namespace platform::term
