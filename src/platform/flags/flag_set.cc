/*
 * Parses options into typed values kept in a map by name. Definitions come first and hand out
 * references to the stored values; parse then copies the arguments and lets parseOne take them
 * from the front until it meets a non-option or an error, so after a successful parse args_ holds
 * the words that follow the options. Complaints are printed together with a usage text built from
 * the same map.
 */
#include "platform/flags/flag_set.h"

#include <fmt/format.h>

#include <iostream>
#include <stdexcept>

#include "platform/go_quote.h"

namespace platform::flags {

const Error& errHelp() {
    static const Error e("flag: help requested");
    return e;
}

int exitStatus(const Error& parseError) { return parseError.is(errHelp()) ? 0 : 2; }

// Only the first pair of back quotes is taken out; later ones, or a single one without a partner,
// stay in the text.
std::pair<std::string, std::string> unquoteUsage(std::string_view usage) {
    size_t open = usage.find('`');
    if (open != std::string_view::npos) {
        size_t close = usage.find('`', open + 1);
        if (close != std::string_view::npos) {
            std::string name(usage.substr(open + 1, close - open - 1));
            std::string text = std::string(usage.substr(0, open)) + name + std::string(usage.substr(close + 1));
            return {name, text};
        }
    }
    return {"", std::string(usage)};
}

FlagSet::FlagSet(std::string name) : name_(std::move(name)), output_(&std::cerr) {}

template <class V, class T>
const T& FlagSet::define(std::string name, T value, std::string usage) {
    if (name.starts_with("-")) throw std::logic_error(fmt::format("flag {} begins with -", platform::goQuote(name)));
    if (name.find('=') != std::string::npos) throw std::logic_error(fmt::format("flag {} contains =", platform::goQuote(name)));
    if (formal_.count(name)) throw std::logic_error(fmt::format("{} flag redefined: {}", name_, name));
    auto stored = std::make_unique<V>(std::move(value));
    // The reference stays good after the move into the map, since the value sits on the heap and
    // only its unique_ptr moves. The default's text is taken now, before parse can overwrite the
    // value.
    const T& ref = stored->get();
    std::string defaultText = stored->text();
    formal_.emplace(std::move(name), Flag{std::move(usage), std::move(defaultText), std::move(stored)});
    return ref;
}

const std::string& FlagSet::string(std::string name, std::string value, std::string usage) {
    return define<StringValue>(std::move(name), std::move(value), std::move(usage));
}

const bool& FlagSet::boolean(std::string name, bool value, std::string usage) {
    return define<BoolValue>(std::move(name), value, std::move(usage));
}

const int64_t& FlagSet::integer(std::string name, int64_t value, std::string usage) {
    return define<IntValue>(std::move(name), value, std::move(usage));
}

const Value* FlagSet::lookup(std::string_view name) const {
    auto it = formal_.find(name);
    return it == formal_.end() ? nullptr : it->second.value.get();
}

Error FlagSet::parse(const std::vector<std::string>& arguments) {
    args_ = arguments;
    Error error;
    while (parseOne(error)) {
    }
    return error;
}

bool FlagSet::parseOne(Error& error) {
    if (args_.empty()) return false;
    const std::string word = args_.front();
    // A lone "-" is an ordinary word: it ends the options and stays in args_, like the first word
    // without a dash.
    if (word.size() < 2 || word[0] != '-') return false;
    size_t dashes = 1;
    if (word[1] == '-') {
        dashes = 2;
        if (word.size() == 2) {  // "--" ends the options and is dropped
            args_.erase(args_.begin());
            return false;
        }
    }
    std::string name = word.substr(dashes);
    // Refused before the word is erased, so "---x" or "-=x" is still at the front of args_ after
    // the error.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
        error = complain("bad flag syntax: " + word);
        return false;
    }
    args_.erase(args_.begin());

    bool hasValue = false;
    std::string value;
    // Only the first "=" splits, so "-o=a=b" gives o the text "a=b". "-o=" counts as having an
    // empty value and does not take the next word.
    if (size_t eq = name.find('=', 1); eq != std::string::npos) {
        value = name.substr(eq + 1);
        hasValue = true;
        name.resize(eq);
    }

    auto it = formal_.find(name);
    if (it == formal_.end()) {
        // Reached only when the program has not defined this name itself; a defined one is handled
        // below like any other option.
        if (name == "help" || name == "h") {
            if (output_) *output_ << usage();
            error = errHelp();
        } else {
            error = complain("flag provided but not defined: -" + name);
        }
        return false;
    }
    Value& target = *it->second.value;
    if (target.isSwitch()) {
        // A switch does not take the next word: in "-v false", v becomes true and "false" then
        // ends the options.
        if (!hasValue) value = "true";
        if (Error bad = target.set(value)) {
            error = complain(fmt::format("invalid boolean value {} for -{}: {}", platform::goQuote(value), name, bad.message()));
            return false;
        }
        return true;
    }
    // The next word is taken whatever it looks like, so "-n -5" hands "-5" to n, and "--" would be
    // taken too.
    if (!hasValue && !args_.empty()) {
        value = args_.front();
        args_.erase(args_.begin());
        hasValue = true;
    }
    if (!hasValue) {
        error = complain("flag needs an argument: -" + name);
        return false;
    }
    if (Error bad = target.set(value)) {
        error = complain(fmt::format("invalid value {} for flag -{}: {}", platform::goQuote(value), name, bad.message()));
        return false;
    }
    return true;
}

Error FlagSet::complain(std::string message) {
    // Must come before the return, which moves message away.
    if (output_) *output_ << message << '\n' << usage();
    return Error(std::move(message));
}

std::string FlagSet::usage() const {
    std::string head = name_.empty() ? "Usage:\n" : fmt::format("Usage of {}:\n", name_);
    return head + defaults();
}

std::string FlagSet::defaults() const {
    std::string out;
    for (const auto& [name, flag] : formal_) {
        auto [argName, text] = unquoteUsage(flag.usage);
        if (argName.empty()) argName = flag.value->typeName();
        std::string line = "  -" + name;
        if (!argName.empty()) line += " " + argName;
        // A one-letter switch keeps its text on the same line.
        line += line.size() <= 4 ? "\t" : "\n    \t";
        for (char c : text) {
            line += c;
            if (c == '\n') line += "    \t";
        }
        // Tests and prints the declared default, not the current value, so parsing does not change
        // what is shown as the default.
        if (!flag.value->isZero(flag.defaultText)) {
            bool quoted = dynamic_cast<const StringValue*>(flag.value.get()) != nullptr;
            line += fmt::format(" (default {})", quoted ? platform::goQuote(flag.defaultText) : flag.defaultText);
        }
        out += line + "\n";
    }
    return out;
}

}  // namespace platform::flags
