// The JSON syntax checker, one byte at a time, so that a stream can be fed
// as it arrives. Its error texts are Go's, byte for byte; see reader.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform::json {

// Malformed JSON: "invalid character 'x' looking for beginning of value",
// "unexpected end of JSON input", ...
class SyntaxError : public ErrorNode {
public:
    SyntaxError(std::string message, int64_t offset) : message_(std::move(message)), offset_(offset) {}
    std::string message() const override { return message_; }
    // Bytes read before the error.
    int64_t offset() const { return offset_; }

private:
    std::string message_;
    int64_t offset_;
};

class Scanner {
public:
    enum Op : uint8_t {
        Continue,
        BeginLiteral,
        BeginObject,
        ObjectKey,
        ObjectValue,
        EndObject,
        BeginArray,
        ArrayValue,
        EndArray,
        SkipSpace,
        End,  // the top-level value ended before this byte
        Failed,
    };

    void reset();
    Op step(unsigned char c);
    // The input ended: End when a whole value was read, else Failed.
    Op eof();
    // How many of the bytes at `p` lie inside a string and need no step of their own;
    // they are counted as read. Zero outside strings.
    size_t plainRun(const char* p, size_t n) {
        if (state_ != State::InString) return 0;
        size_t i = 0;
        while (i < n && static_cast<unsigned char>(p[i]) >= 0x20 && p[i] != '"' && p[i] != '\\') ++i;
        bytes_ += static_cast<int64_t>(i);
        return i;
    }
    // Whether the value being scanned is complete (no open object or array).
    bool atTop() const { return stack_.empty(); }
    const Error& err() const { return err_; }

private:
    enum class State : uint8_t {
        BeginValue,
        BeginValueOrEmpty,
        BeginStringOrEmpty,
        BeginString,
        EndValue,
        EndTop,
        InString,
        InStringEsc,
        InStringEscU,
        InStringEscU1,
        InStringEscU12,
        InStringEscU123,
        Neg,
        One,
        Zero,
        Dot,
        Dot0,
        E,
        ESign,
        E0,
        T,
        Tr,
        Tru,
        F,
        Fa,
        Fal,
        Fals,
        N,
        Nu,
        Nul,
        Error,
    };
    enum class Parse : uint8_t { ObjectKey, ObjectValue, ArrayValue };

    Op beginValue(unsigned char c);
    Op endValue(unsigned char c);
    Op afterNumber(unsigned char c);
    Op literal(unsigned char c, char want, State next, const char* context);
    Op push(unsigned char c, Parse p, Op success);
    void pop();
    Op fail(unsigned char c, std::string_view context);

    State state_ = State::BeginValue;
    std::vector<Parse> stack_;
    bool endTop_ = false;
    int64_t bytes_ = 0;
    Error err_;
};

// Go's quoting of one offending byte: 'x', '\n', '\'', '\u0080'.
std::string quoteChar(unsigned char c);

// Whether `data` is exactly one JSON value, blanks around it allowed.
Error checkValid(std::string_view data);

}  // namespace platform::json
