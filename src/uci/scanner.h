// Groups the lexer's items into tokens: a section header, an option or a
// list entry. Like the lexer, it keeps at most two tokens queued.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "uci/lexer.h"
#include "uci/queue.h"

namespace uci {

enum TokenType : int { tokError = 0, tokEOF, tokPackage, tokSection, tokOption, tokList };

struct token {
    TokenType typ = tokEOF;
    // error: the message; package: the name; section: type and optional
    // name; option and list: name and value.
    item items[2];
    size_t count = 0;
};

class scanner {
public:
    explicit scanner(std::string_view input) : lexer_(input) {}

    token nextToken();
    // Hands every token to `fn` until the end, an error, or `fn` returns false.
    void each(const std::function<bool(const token&)>& fn);

private:
    enum class ScanState {
        none,
        scanStart,
        scanPackage,
        scanSection,
        scanOption,
        scanOptionName,
        scanListName,
        scanOptionValue,
        scanListValue,
    };

    ScanState step(ScanState s);
    ScanState scanStart();
    ScanState scanOption();
    ScanState scanName(ScanState valueState);
    // Takes an item of type `want` into a token of type `t`; anything else is
    // the error "expected <what>, got <item>".
    ScanState scanItem(itemType want, TokenType t, const char* what, ScanState nextState);

    item take();
    void pushBack(item it);
    bool accept(itemType t);
    token stop();
    void emit(TokenType t);
    ScanState errorf(std::string message);
    ScanState errorItem(const item& it);

    lexer lexer_;
    ScanState state_ = ScanState::scanStart;
    item last_;
    bool hasLast_ = false;
    token curr_;
    PairQueue<token> tokens_;
    std::string error_;
};

}  // namespace uci
