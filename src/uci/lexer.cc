#include "uci/lexer.h"

#include <fmt/format.h>

#include "platform/go_quote.h"

namespace uci {
namespace {

bool isBlank(char32_t r) { return r == ' ' || r == '\t'; }
bool isQuote(char32_t r) { return r == '\'' || r == '"'; }
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

item lexer::nextItem() {
    for (;;) {
        if (!items_.empty()) return items_.pop();
        if (state_ == stateFn::none) return item{itemEOF, input_.substr(start_, pos_ - start_), pos_};
        state_ = step(state_);
    }
}

lexer::stateFn lexer::step(stateFn s) {
    switch (s) {
        case stateFn::lexKeyword:
            return lexKeyword();
        case stateFn::lexComment:
            return lexComment();
        case stateFn::lexPackage:
            return lexKeywordItem(itemPackage, 7, stateFn::lexPackageName);
        case stateFn::lexPackageName:
            return lexPackageName();
        case stateFn::lexConfig:
            return lexKeywordItem(itemConfig, 6, stateFn::lexConfigType);
        case stateFn::lexConfigType:
            return lexName(stateFn::lexOptionalName);
        case stateFn::lexOptionalName:
            return lexOptionalName();
        case stateFn::lexOption:
            return lexKeywordItem(itemOption, 6, stateFn::lexOptionName);
        case stateFn::lexList:
            return lexKeywordItem(itemList, 4, stateFn::lexOptionName);
        case stateFn::lexOptionName:
            return lexName(stateFn::lexValue);
        case stateFn::lexValue:
            return lexValue();
        case stateFn::lexQuoted:
            return lexQuoted();
        case stateFn::lexUnquoted:
            return lexUnquoted();
        case stateFn::none:
            break;
    }
    return stateFn::none;
}

char32_t lexer::next() {
    if (pos_ >= input_.size()) {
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

lexer::stateFn lexer::errorf(std::string message, size_t pos) {
    error_ = std::move(message);
    items_.push(item{itemError, error_, pos});
    return stateFn::none;
}

lexer::stateFn lexer::lexKeyword() {
    while (pos_ < input_.size() && (isBlank(static_cast<unsigned char>(input_[pos_])) || input_[pos_] == '\n')) ++pos_;
    ignore();
    if (pos_ == input_.size()) return stateFn::none;
    std::string_view rest = input_.substr(pos_);
    if (rest.front() == '#') return stateFn::lexComment;
    if (rest.starts_with("package")) return stateFn::lexPackage;
    if (rest.starts_with("config")) return stateFn::lexConfig;
    if (rest.starts_with("option")) return stateFn::lexOption;
    if (rest.starts_with("list")) return stateFn::lexList;
    std::string got(rest.substr(0, 10));
    if (rest.size() > 10) got += "…";
    return errorf(
        fmt::format("expected keyword (package, config, option, list) or eof, got {}", platform::goQuote(got)),
        pos_);
}

lexer::stateFn lexer::lexComment() {
    size_t end = input_.find('\n', pos_);
    pos_ = end == std::string_view::npos ? input_.size() : end;
    ignore();
    return stateFn::lexKeyword;
}

lexer::stateFn lexer::lexKeywordItem(itemType t, size_t len, stateFn nextState) {
    pos_ += len;
    emit(t);
    if (t != itemPackage) consumeWhitespace();
    return nextState;
}

lexer::stateFn lexer::lexPackageName() {
    for (;;) {
        char32_t r = next();
        if (isBlank(r)) {
            ignore();
        } else if (r == '\n' || r == eof) {
            return errorf("incomplete package name", pos_ - width_);
        } else if (isQuote(r)) {
            backup();
            return stateFn::lexQuoted;
        }
    }
}

// A section type or an option name.
lexer::stateFn lexer::lexName(stateFn nextState) {
    acceptIdent();
    if (pos_ > start_) emit(itemIdent);
    consumeWhitespace();
    return nextState;
}

lexer::stateFn lexer::lexOptionalName() {
    char32_t r = next();
    if (r == '\n') {
        ignore();
        return stateFn::lexKeyword;
    }
    if (isQuote(r)) {
        backup();
        return stateFn::lexQuoted;
    }
    if (r == eof) return stateFn::lexKeyword;
    acceptIdent();
    emit(itemString);
    return stateFn::lexKeyword;
}

lexer::stateFn lexer::lexValue() { return isQuote(peek()) ? stateFn::lexQuoted : stateFn::lexUnquoted; }

lexer::stateFn lexer::lexQuoted() {
    char32_t quote = next();
    if (!isQuote(quote)) return errorf("expected quotation", pos_ - width_);
    for (;;) {
        char32_t r = next();
        bool escaped = r == '\\';
        if (escaped) r = next();  // kept literally, backslash and all
        if (r == eof || (!escaped && r == '\n')) return errorf("unterminated quoted string", pos_ - width_);
        if (!escaped && r == quote) break;
    }
    emitValue(itemString, input_.substr(start_ + 1, pos_ - start_ - 2));
    consumeWhitespace();
    return stateFn::lexKeyword;
}

lexer::stateFn lexer::lexUnquoted() {
    for (;;) {
        char32_t r = next();
        if (isBlank(r) || r == '\n' || r == '#') {
            backup();
            break;
        }
        if (r == '\\') r = next();
        if (r == eof) return errorf("unterminated unquoted string", pos_);
    }
    if (pos_ > start_) emit(itemString);
    consumeWhitespace();
    if (pos_ < input_.size() && input_[pos_] == '\n') {
        ++pos_;
        ignore();
    }
    return stateFn::lexKeyword;
}

}  // namespace uci
