/*
 * Splits configuration text into items with a state machine: a state reads some input, queues zero
 * or more items and names the next state. nextItem() drives it on demand and hands out the queue.
 * start_ marks where the current item begins and pos_ how far reading has got; dropping or
 * emitting text moves start_ up to pos_. Items hold views, into the input or into joined values
 * and error text kept by the lexer, so both input and lexer must outlive them.
 */
#include "uci/lexer.h"

#include <fmt/format.h>

#include "platform/go_quote.h"

namespace uci {
namespace {

bool isBlank(char32_t r) { return r == ' ' || r == '\t'; }
bool isQuote(char32_t r) { return r == '\'' || r == '"'; }

}  // namespace

item lexer::nextItem() {
    for (;;) {
        // Queued items go out before the state is looked at, so an error queued together with the
        // final state is still delivered. After that, further calls give itemEOF.
        if (!items_.empty()) return items_.pop();
        if (state_ == StateFn::none) return item{itemEOF, input_.substr(start_, pos_ - start_), pos_};
        state_ = step(state_);
    }
}

lexer::StateFn lexer::step(StateFn s) {
    switch (s) {
        case StateFn::lexKeyword:
            return lexKeyword();
        case StateFn::lexComment:
            return lexComment();
        case StateFn::lexPackage:
            return lexKeywordItem(itemPackage, 7, StateFn::lexPackageName);
        case StateFn::lexPackageName:
            return lexPackageName();
        case StateFn::lexConfig:
            return lexKeywordItem(itemConfig, 6, StateFn::lexConfigType);
        case StateFn::lexConfigType:
            return lexName(StateFn::lexOptionalName);
        case StateFn::lexOptionalName:
            return lexOptionalName();
        case StateFn::lexOption:
            return lexKeywordItem(itemOption, 6, StateFn::lexOptionName);
        case StateFn::lexList:
            return lexKeywordItem(itemList, 4, StateFn::lexOptionName);
        case StateFn::lexOptionName:
            return lexName(StateFn::lexValue);
        case StateFn::lexValue:
            return lexValue();
        case StateFn::lexQuoted:
            return lexQuoted();
        case StateFn::lexUnquoted:
            return lexUnquoted();
        case StateFn::none:
            break;
    }
    return StateFn::none;
}

char32_t lexer::next() {
    if (pos_ >= input_.size()) {
        // Zero width keeps `pos_ - width_` at the end of the input when an error is reported
        // there.
        width_ = 0;
        return eof;
    }
    auto c = static_cast<unsigned char>(input_[pos_]);
    if (c < 0x80) {
        width_ = 1;
        ++pos_;
        return c;
    }
    auto [r, w] = decodeRune(input_.substr(pos_));
    width_ = w;
    pos_ += w;
    return r;
}

char32_t lexer::peek() {
    char32_t r = next();
    backup();
    return r;
}

void lexer::acceptIdent() {
    while (pos_ < input_.size() && isNameChar(input_[pos_])) ++pos_;
}

void lexer::consumeWhitespace() {
    while (pos_ < input_.size() && isBlank(static_cast<unsigned char>(input_[pos_]))) ++pos_;
    ignore();
}

void lexer::emitValue(itemType t, std::string_view val) {
    items_.push(item{t, val, pos_});
    start_ = pos_;
}

lexer::StateFn lexer::errorf(std::string message, size_t pos) {
    error_ = std::move(message);
    // The item views error_, so the message must stay in the member; the final state returned here
    // means no second error overwrites it.
    items_.push(item{itemError, error_, pos});
    return StateFn::none;
}

lexer::StateFn lexer::lexKeyword() {
    while (pos_ < input_.size() && (isBlank(static_cast<unsigned char>(input_[pos_])) || input_[pos_] == '\n')) ++pos_;
    ignore();
    // Running out of input between statements is the normal end; nothing is queued and nextItem()
    // makes the itemEOF.
    if (pos_ == input_.size()) return StateFn::none;
    std::string_view rest = input_.substr(pos_);
    if (rest.front() == '#') return StateFn::lexComment;
    if (rest.starts_with("package")) return StateFn::lexPackage;
    if (rest.starts_with("config")) return StateFn::lexConfig;
    if (rest.starts_with("option")) return StateFn::lexOption;
    if (rest.starts_with("list")) return StateFn::lexList;
    std::string got(rest.substr(0, 10));
    if (rest.size() > 10) got += "…";
    return errorf(
        fmt::format("expected keyword (package, config, option, list) or eof, got {}", platform::goQuote(got)), pos_);
}

lexer::StateFn lexer::lexComment() {
    size_t end = input_.find('\n', pos_);
    // The line feed is left for lexKeyword, which skips it.
    pos_ = end == std::string_view::npos ? input_.size() : end;
    ignore();
    return StateFn::lexKeyword;
}

lexer::StateFn lexer::lexKeywordItem(itemType t, size_t len, StateFn nextState) {
    // `len` is the length of the keyword lexKeyword has just matched, so "config" moves pos_ by 6.
    pos_ += len;
    emit(t);
    // lexPackageName drops the blanks itself.
    if (t != itemPackage) consumeWhitespace();
    return nextState;
}

lexer::StateFn lexer::lexPackageName() {
    for (;;) {
        char32_t r = next();
        if (isBlank(r)) {
            ignore();
        } else if (r == '\n' || r == eof) {
            // A package name must be quoted: only a quote leads out of this loop without an error.
            return errorf("incomplete package name", pos_ - width_);
        } else if (isQuote(r)) {
            backup();
            return StateFn::lexQuoted;
        }
    }
}

// A section type or an option name.
lexer::StateFn lexer::lexName(StateFn nextState) {
    acceptIdent();
    if (pos_ > start_) emit(itemIdent);
    consumeWhitespace();
    return nextState;
}

lexer::StateFn lexer::lexOptionalName() {
    char32_t r = next();
    // The line ended after the type, so the section is unnamed and no name item is queued.
    if (r == '\n') {
        ignore();
        return StateFn::lexKeyword;
    }
    if (isQuote(r)) {
        backup();
        return StateFn::lexQuoted;
    }
    if (r == eof) return StateFn::lexKeyword;
    acceptIdent();
    emit(itemString);
    return StateFn::lexKeyword;
}

lexer::StateFn lexer::lexValue() { return isQuote(peek()) ? StateFn::lexQuoted : StateFn::lexUnquoted; }

// A quoted text is first read as one run whose backslashes take the next
// character. When what follows that run cannot follow a value, the text is
// read as the uci tool reads it: adjacent quoted and unquoted runs make one
// value ('a'\''b' is a'b). Files that parsed before keep their values.
lexer::StateFn lexer::lexQuoted() {
    char32_t quote = next();
    if (!isQuote(quote)) return errorf("expected quotation", pos_ - width_);
    std::optional<size_t> unterminated;
    for (;;) {
        char32_t r = next();
        bool escaped = r == '\\';
        // The middle quote in 'a\'b' therefore does not end the run, and this reading gives a\'b.
        if (escaped) r = next();  // kept literally, backslash and all
        if (r == eof || (!escaped && r == '\n')) {
            unterminated = pos_ - width_;
            break;
        }
        if (!escaped && r == quote) break;
    }
    if (unterminated || !partReadingEnds(pos_)) {
        std::string value;
        if (std::optional<size_t> end = readJoined(start_, value)) {
            pos_ = *end;
            // The item holds only a view, so the text needs a home that outlasts `value`.
            emitValue(itemString, joined_.emplace_back(std::move(value)));
            consumeWhitespace();
            return StateFn::lexKeyword;
        }
        // When the first reading was closed and only the second failed, the first one's value
        // stands.
        if (unterminated) return errorf("unterminated quoted string", *unterminated);
    }
    // Strips both quotes: for 'ab' starting at 8, pos_ is 12 and the view is 2 bytes from 9.
    emitValue(itemString, input_.substr(start_ + 1, pos_ - start_ - 2));
    consumeWhitespace();
    return StateFn::lexKeyword;
}

// Whether the text at `at` may follow a value: blanks, then a line feed, a
// comment, a keyword or the end.
bool lexer::partReadingEnds(size_t at) const {
    while (at < input_.size() && isBlank(static_cast<unsigned char>(input_[at]))) ++at;
    std::string_view rest = input_.substr(at);
    if (rest.empty() || rest.front() == '\n' || rest.front() == '#') return true;
    for (std::string_view keyword : {"package", "config", "option", "list"}) {
        if (rest.starts_with(keyword)) return true;
    }
    return false;
}

// Reads the runs from `from` as the uci tool does: single quotes keep every
// byte, a backslash in double quotes or outside quotes takes the next byte
// and is dropped; white space or "#" outside quotes ends the value. Returns
// where the value ends, or nothing when a run is not closed on its line.
std::optional<size_t> lexer::readJoined(size_t from, std::string& out) const {
    size_t i = from;
    while (i < input_.size()) {
        char c = input_[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '#') break;
        if (c == '\'') {
            // Whichever comes first decides: a line feed before the closing quote means the run is
            // not closed.
            size_t close = input_.find_first_of("'\n", i + 1);
            if (close == std::string_view::npos || input_[close] != '\'') return std::nullopt;
            out.append(input_.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == '"') {
            for (++i;; ++i) {
                if (i >= input_.size() || input_[i] == '\n') return std::nullopt;
                if (input_[i] == '"') break;
                // The increment steps over the backslash, so the next line adds the byte it
                // protected: "a\"b" gives a"b.
                if (input_[i] == '\\' && (++i >= input_.size() || input_[i] == '\n')) return std::nullopt;
                out += input_[i];
            }
            ++i;
        } else if (c == '\\') {
            if (i + 1 >= input_.size() || input_[i + 1] == '\n') return std::nullopt;
            out += input_[i + 1];
            i += 2;
        } else {
            out += c;
            ++i;
        }
    }
    return i;
}

lexer::StateFn lexer::lexUnquoted() {
    for (;;) {
        char32_t r = next();
        if (isBlank(r) || r == '\n' || r == '#') {
            backup();
            break;
        }
        // An escaped blank, "#" or line feed does not end the value.
        if (r == '\\') r = next();
        // Input that stops right after an unquoted value is an error; a blank, line feed or "#"
        // has to follow it.
        if (r == eof) return errorf("unterminated unquoted string", pos_);
    }
    // With nothing between the option name and the line feed, no value item is queued.
    if (pos_ > start_) emit(itemString);
    consumeWhitespace();
    if (pos_ < input_.size() && input_[pos_] == '\n') {
        ++pos_;
        ignore();
    }
    return StateFn::lexKeyword;
}

}  // namespace uci
