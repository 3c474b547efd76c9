#include "uci/scanner.h"

#include <fmt/format.h>

namespace uci {

token scanner::nextToken() {
    for (;;) {
        if (!tokens_.empty()) return tokens_.pop();
        if (state_ == scanState::none) return stop();
        state_ = step(state_);
    }
}

void scanner::each(const std::function<bool(const token&)>& fn) {
    for (;;) {
        token t = nextToken();
        if (t.typ == tokEOF || !fn(t) || t.typ == tokError) return;
    }
}

scanner::scanState scanner::step(scanState s) {
    switch (s) {
        case scanState::scanStart:
            return scanStart();
        case scanState::scanPackage:
            return scanItem(itemString, tokPackage, "string value while parsing package", scanState::scanStart);
        case scanState::scanSection:
            return scanItem(itemIdent, tokSection, "identifier while parsing config section", scanState::scanOption);
        case scanState::scanOption:
            return scanOption();
        case scanState::scanOptionName:
            return scanName(scanState::scanOptionValue);
        case scanState::scanListName:
            return scanName(scanState::scanListValue);
        case scanState::scanOptionValue:
            return scanItem(itemString, tokOption, "option value", scanState::scanOption);
        case scanState::scanListValue:
            return scanItem(itemString, tokList, "option value", scanState::scanOption);
        case scanState::none:
            break;
    }
    return scanState::none;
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

void scanner::emit(tokenType t) {
    curr_.typ = t;
    tokens_.push(curr_);
    curr_ = token{};
}

scanner::scanState scanner::errorf(std::string message) {
    error_ = std::move(message);
    curr_ = token{};
    curr_.items[curr_.count++] = item{itemError, error_, 0};
    emit(tokError);
    return scanState::none;
}

scanner::scanState scanner::errorItem(const item& it) {
    curr_ = token{};
    curr_.items[curr_.count++] = it;
    emit(tokError);
    return scanState::none;
}

scanner::scanState scanner::scanStart() {
    item it = take();
    switch (it.typ) {
        case itemError:
            return errorItem(it);
        case itemEOF:
            return scanState::none;
        case itemPackage:
            return scanState::scanPackage;
        case itemConfig:
            return scanState::scanSection;
        default:
            return errorf(fmt::format("expected package or config token, got {}", it.String()));
    }
}

scanner::scanState scanner::scanItem(itemType want, tokenType t, const char* what, scanState nextState) {
    item it = take();
    if (it.typ == want) {
        curr_.items[curr_.count++] = it;
        if (t == tokSection) accept(itemString);  // the optional section name
        emit(t);
        return nextState;
    }
    if (it.typ == itemError) return errorItem(it);
    return errorf(fmt::format("expected {}, got {}", what, it.String()));
}

scanner::scanState scanner::scanOption() {
    item it = take();
    switch (it.typ) {
        case itemError:
            return errorItem(it);
        case itemOption:
            return scanState::scanOptionName;
        case itemList:
            return scanState::scanListName;
        default:
            pushBack(it);
            return scanState::scanStart;
    }
}

scanner::scanState scanner::scanName(scanState valueState) {
    if (accept(itemIdent)) return valueState;
    return errorf("expected option name");
}

}  // namespace uci
