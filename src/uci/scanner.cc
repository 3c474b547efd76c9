/*
 * Turns the lexer's items into tokens with a state machine that runs only when a reader asks.
 * nextToken hands out a queued token or runs steps until one is queued; a step takes items,
 * gathers them in curr_ and names the next state. One item can be put back, which lets a section
 * end without an end marker. An error queues its token and stops the machine, so tokEOF follows
 * it.
 */
#include "uci/scanner.h"

#include <fmt/format.h>

namespace uci {

token scanner::nextToken() {
    for (;;) {
        if (!tokens_.empty()) return tokens_.pop();
        if (state_ == ScanState::none) return stop();
        state_ = step(state_);
    }
}

void scanner::each(const std::function<bool(const token&)>& fn) {
    for (;;) {
        token t = nextToken();
        // The order matters: an error token reaches `fn` before the loop ends, while the end token
        // never does.
        if (t.typ == tokEOF || !fn(t) || t.typ == tokError) return;
    }
}

scanner::ScanState scanner::step(ScanState s) {
    switch (s) {
        case ScanState::scanStart:
            return scanStart();
        case ScanState::scanPackage:
            return scanItem(itemString, tokPackage, "string value while parsing package", ScanState::scanStart);
        case ScanState::scanSection:
            return scanItem(itemIdent, tokSection, "identifier while parsing config section", ScanState::scanOption);
        case ScanState::scanOption:
            return scanOption();
        case ScanState::scanOptionName:
            return scanName(ScanState::scanOptionValue);
        case ScanState::scanListName:
            return scanName(ScanState::scanListValue);
        case ScanState::scanOptionValue:
            return scanItem(itemString, tokOption, "option value", ScanState::scanOption);
        case ScanState::scanListValue:
            return scanItem(itemString, tokList, "option value", ScanState::scanOption);
        case ScanState::none:
            break;
    }
    return ScanState::none;
}

// The queue is empty whenever the scanner stops, so the end token follows.
token scanner::stop() {
    hasLast_ = false;
    return token{tokEOF, {}, 0};
}

item scanner::take() {
    if (hasLast_) {
        hasLast_ = false;
        return last_;
    }
    return lexer_.nextItem();
}

void scanner::pushBack(item it) {
    last_ = it;
    hasLast_ = true;
}

bool scanner::accept(itemType t) {
    item it = take();
    if (it.typ == t) {
        curr_.items[curr_.count++] = it;
        return true;
    }
    pushBack(it);
    return false;
}

void scanner::emit(TokenType t) {
    curr_.typ = t;
    tokens_.push(curr_);
    curr_ = token{};
}

scanner::ScanState scanner::errorf(std::string message) {
    error_ = std::move(message);
    // A half-built token may already hold an option name; clearing it puts the message in
    // items[0], where the parser reads it.
    curr_ = token{};
    curr_.items[curr_.count++] = item{itemError, error_, 0};
    emit(tokError);
    return ScanState::none;
}

scanner::ScanState scanner::errorItem(const item& it) {
    curr_ = token{};
    curr_.items[curr_.count++] = it;
    emit(tokError);
    return ScanState::none;
}

scanner::ScanState scanner::scanStart() {
    item it = take();
    switch (it.typ) {
        case itemError:
            return errorItem(it);
        case itemEOF:
            return ScanState::none;
        case itemPackage:
            return ScanState::scanPackage;
        case itemConfig:
            return ScanState::scanSection;
        default:
            return errorf(fmt::format("expected package or config token, got {}", it.String()));
    }
}

scanner::ScanState scanner::scanItem(itemType want, TokenType t, const char* what, ScanState nextState) {
    item it = take();
    if (it.typ == want) {
        curr_.items[curr_.count++] = it;
        // If the next item is not a string it is put back and count stays 1, which the parser
        // takes as an unnamed section. A lexer error is put back too, so the section goes out
        // first and scanOption reports the error.
        if (t == tokSection) accept(itemString);  // the optional section name
        emit(t);
        return nextState;
    }
    if (it.typ == itemError) return errorItem(it);
    return errorf(fmt::format("expected {}, got {}", what, it.String()));
}

scanner::ScanState scanner::scanOption() {
    item it = take();
    switch (it.typ) {
        case itemError:
            return errorItem(it);
        case itemOption:
            return ScanState::scanOptionName;
        case itemList:
            return ScanState::scanListName;
        default:
            // Anything else ends the section: the item goes back so that scanStart can read it as
            // a new section, a package line, the end or a fault.
            pushBack(it);
            return ScanState::scanStart;
    }
}

scanner::ScanState scanner::scanName(ScanState valueState) {
    // The name stays in curr_ as items[0] until the value step adds items[1] and emits both.
    if (accept(itemIdent)) return valueState;
    return errorf("expected option name");
}

}  // namespace uci
