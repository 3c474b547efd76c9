// Typed flag values with Go's parsing rules (strconv.ParseBool, ParseInt base 0).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform::flags {

class Value {
public:
    virtual ~Value() = default;
    // Takes the value from its command-line text; the error is the reason only
    // ("parse error", "value out of range"), the caller names the flag.
    virtual Error set(std::string_view text) = 0;
    // The value as Go's String() writes it; defaults are shown in this form.
    virtual std::string text() const = 0;
    // Whether `text` is what a value of this kind holds before anything is set.
    virtual bool isZero(std::string_view text) const = 0;
    // The name shown after the flag in usage lines; empty for switches.
    virtual std::string_view typeName() const = 0;
    // Switches take no separate argument: "-x" means "-x=true".
    virtual bool isSwitch() const { return false; }
};

class StringValue : public Value {
public:
    explicit StringValue(std::string value) : value_(std::move(value)) {}
    Error set(std::string_view text) override;
    std::string text() const override { return value_; }
    bool isZero(std::string_view text) const override { return text.empty(); }
    std::string_view typeName() const override { return "string"; }
    const std::string& get() const { return value_; }

private:
    std::string value_;
};

class BoolValue : public Value {
public:
    explicit BoolValue(bool value) : value_(value) {}
    Error set(std::string_view text) override;
    std::string text() const override { return value_ ? "true" : "false"; }
    bool isZero(std::string_view text) const override { return text == "false"; }
    std::string_view typeName() const override { return ""; }
    bool isSwitch() const override { return true; }
    const bool& get() const { return value_; }

private:
    bool value_;
};

class IntValue : public Value {
public:
    explicit IntValue(int64_t value) : value_(value) {}
    Error set(std::string_view text) override;
    std::string text() const override { return std::to_string(value_); }
    bool isZero(std::string_view text) const override { return text == "0"; }
    std::string_view typeName() const override { return "int"; }
    const int64_t& get() const { return value_; }

private:
    int64_t value_;
};

// Go's strconv.ParseBool: 1 t T TRUE true True, 0 f F FALSE false False.
Result<bool> parseBool(std::string_view text);
// Go's strconv.ParseInt(text, 0, 64): optional sign, 0x/0o/0b or a leading 0
// for octal, underscores between digits.
Result<int64_t> parseInt(std::string_view text);

}  // namespace platform::flags
