// Groups the lexer's items into tokens: a section header, an option or a
// list entry. Like the lexer, it keeps at most two tokens queued.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "uci/lexer.h"
#include "uci/queue.h"

namespace uci {

enum tokenType : int { tokError = 0, tokEOF, tokPackage, tokSection, tokOption, tokList };

struct token {
    tokenType typ = tokEOF;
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
    enum class scanState {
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

    scanState step(scanState s);
    scanState scanStart();
    scanState scanOption();
    scanState scanName(scanState valueState);
    // Takes an item of type `want` into a token of type `t`; anything else is
    // the error "expected <what>, got <item>".
    scanState scanItem(itemType want, tokenType t, const char* what, scanState nextState);

    item take();
    void pushBack(item it);
    bool accept(itemType t);
    token stop();
    void emit(tokenType t);
    scanState errorf(std::string message);
    scanState errorItem(const item& it);

    lexer lexer_;
    scanState state_ = scanState::scanStart;
    item last_;
    bool hasLast_ = false;
    token curr_;
    pairQueue<token> tokens_;
    std::string error_;
};

}  // namespace uci
