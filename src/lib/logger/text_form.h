// How log calls turn their operands into text, and how they remember where they were called.
#pragma once

#include <fmt/format.h>

#include <concepts>
#include <iterator>
#include <source_location>
#include <string>
#include <string_view>

namespace logger {

// A format text checked at compile time against its operands, together with the position of
// the statement that logs it. `log.Infof("x {}", v)` builds one implicitly.
template <class... Args>
struct Format {
    template <class S>
    requires std::convertible_to<const S&, std::string_view>
    consteval Format(const S& text, std::source_location where = std::source_location::current())
        : text(text), where(where) {}

    fmt::format_string<Args...> text;
    std::source_location where;
};

// The first operand of a line of operands: carries the caller's position, and is turned into
// text only if the line is written. Lives no longer than the logging statement.
class Operand {
public:
    template <class T>
    Operand(const T& value, std::source_location where = std::source_location::current())
        : value_(&value), append_(&appendValue<T>), where_(where) {}
    // No operand at all: the line is empty.
    explicit Operand(std::source_location where = std::source_location::current())
        : value_(nullptr), append_(nullptr), where_(where) {}

    void appendTo(std::string& out) const {
        if (append_) append_(out, value_);
    }
    const std::source_location& where() const { return where_; }

private:
    template <class T>
    static void appendValue(std::string& out, const void* value) {
        fmt::format_to(std::back_inserter(out), "{}", *static_cast<const T*>(value));
    }

    const void* value_;
    void (*append_)(std::string&, const void*);
    std::source_location where_;
};

// Go's Sprintln: every operand in its plain text form, one blank between each two, a line feed.
template <class... Ts>
std::string lineOf(const Ts&... operands) {
    std::string out;
    bool first = true;
    auto appendOne = [&](const auto& operand) {
        if (!first) out += ' ';
        first = false;
        if constexpr (std::same_as<std::decay_t<decltype(operand)>, Operand>) {
            operand.appendTo(out);
        } else {
            fmt::format_to(std::back_inserter(out), "{}", operand);
        }
    };
    (appendOne(operands), ...);
    out += '\n';
    return out;
}

}  // namespace logger
