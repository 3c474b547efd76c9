#include "platform/quote.h"

namespace platform {

// Single quotes stop every expansion; a quote inside ends the quoting, adds
// an escaped quote and opens it again. Both bash and uci read this form.
std::string shellQuote(std::string_view word) {
    std::string out;
    out.reserve(word.size() + 2);
    out += '\'';
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

Result<std::string> uciQuote(std::string_view word) {
    if (word.find_first_of("\r\n") != std::string_view::npos) return fail("value holds a line break");
    // bash drops a NUL from the here-document, so uci would store a different value.
    if (word.find('\0') != std::string_view::npos) return fail("value holds a NUL byte");
    return shellQuote(word);
}

}  // namespace platform
