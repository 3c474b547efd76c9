// Cuts the text of one configuration file into items. Runs in the caller's
// thread: each state step queues at most one item and the reader empties the
// queue before the next step, so two slots are enough.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "uci/item.h"
#include "uci/queue.h"

namespace uci {

// A character of a bare name (a keyword, type or option name) as the lexer reads it.
inline bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

class lexer {
public:
    // `input` must outlive the lexer and every item it hands out.
    explicit lexer(std::string_view input) : input_(input) {}
    lexer(const lexer&) = delete;
    lexer& operator=(const lexer&) = delete;

    // The next item; after the lexer has stopped, always an EOF item.
    item nextItem();

private:
    enum class StateFn {
        none,  // stopped
        lexKeyword,
        lexComment,
        lexPackage,
        lexPackageName,
        lexConfig,
        lexConfigType,
        lexOptionalName,
        lexOption,
        lexList,
        lexOptionName,
        lexValue,
        lexQuoted,
        lexUnquoted,
    };
    static constexpr char32_t eof = static_cast<char32_t>(-1);

    StateFn step(StateFn s);
    StateFn lexKeyword();
    StateFn lexComment();
    StateFn lexPackageName();
    StateFn lexKeywordItem(itemType t, size_t len, StateFn next);
    StateFn lexName(StateFn next);
    StateFn lexOptionalName();
    StateFn lexValue();
    StateFn lexQuoted();
    StateFn lexUnquoted();
    bool partReadingEnds(size_t at) const;
    std::optional<size_t> readJoined(size_t from, std::string& out) const;

    char32_t next();
    void backup() { pos_ -= width_; }
    char32_t peek();
    void acceptIdent();
    void consumeWhitespace();
    void ignore() { start_ = pos_; }
    void emit(itemType t) { emitValue(t, input_.substr(start_, pos_ - start_)); }
    void emitValue(itemType t, std::string_view val);
    StateFn errorf(std::string message, size_t pos);

    std::string_view input_;
    size_t start_ = 0;
    size_t pos_ = 0;
    size_t width_ = 0;
    StateFn state_ = StateFn::lexKeyword;
    PairQueue<item> items_;
    std::string error_;  // the text of the one error item a lexer can emit
    // Values read from several runs, kept while their items and the names made
    // of them are in use (a deque never moves its elements).
    std::deque<std::string> joined_;
};

}  // namespace uci
