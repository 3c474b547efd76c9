// What an interactive console asks of a terminal: a selection menu, a validating prompt and
// a place to print. The console works against this interface; tests stand in a script.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform::term {

// The errors of a menu or prompt that ended without an answer.
inline constexpr std::string_view kInterrupted = "^C";  // Ctrl-C
inline constexpr std::string_view kEndOfInput = "^D";   // Ctrl-D, or the input ended

// Nil accepts the entry; an error's text is shown while the entry stays refused.
using Validate = std::function<Error(std::string_view entry)>;

class Terminal {
public:
    virtual ~Terminal() = default;
    // Shows `label` and `items` and returns the item chosen with the arrow keys and Enter.
    virtual Result<std::string> select(std::string_view label, const std::vector<std::string>& items) = 0;
    // Shows `label` and reads a line until `validate` accepts it.
    virtual Result<std::string> prompt(std::string_view label, const Validate& validate) = 0;
    // Where the console prints between its questions.
    virtual std::ostream& out() = 0;
};

}  // namespace platform::term
