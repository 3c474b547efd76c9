/*
 * Checks JSON syntax one byte at a time, without recursion or building values. checkValid() feeds
 * the text to step(), which dispatches on state_; stack_ holds one entry per open object or array
 * and decides what may follow a finished value. Numbers have no closing byte, so the byte after
 * one both ends it and is handled by endValue(). A failure is kept in err_ and state_ stays at
 * Error until reset(). eof() must be called after the last byte, since only then is it known
 * whether the value was complete.
 */
#include "platform/json/scanner.h"

#include <fmt/format.h>

#include "platform/utf8.h"

namespace platform::json {
namespace {

// Go's limit; deeper input is refused instead of exhausting a small thread stack later.
constexpr size_t kMaxDepth = 10000;

// The first comparison rejects most bytes at once; the four blanks are all at or below the space
// character.
bool isSpace(unsigned char c) { return c <= ' ' && (c == ' ' || c == '\t' || c == '\r' || c == '\n'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHex(unsigned char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::string quoteChar(unsigned char c) {
    switch (c) {
        case '\'':
            return "'\\''";
        case '"':
            return "'\"'";
        case '\\':
            return "'\\\\'";
        case '\a':
            return "'\\a'";
        case '\b':
            return "'\\b'";
        case '\f':
            return "'\\f'";
        case '\n':
            return "'\\n'";
        case '\r':
            return "'\\r'";
        case '\t':
            return "'\\t'";
        case '\v':
            return "'\\v'";
        default:
            break;
    }
    // Control bytes with no short escape are shown in hex: 0x01 becomes '\x01'.
    if (c < 0x20 || c == 0x7f) return fmt::format("'\\x{:02x}'", c);
    if (c < 0x80) return std::string{'\'', static_cast<char>(c), '\''};
    // Go turns the byte into the rune of the same number; the unprintable ones are escaped.
    if (c <= 0xa0 || c == 0xad) return fmt::format("'\\u{:04x}'", c);
    std::string out = "'";
    utf8::appendRune(out, c);
    return out + '\'';
}

void Scanner::reset() {
    state_ = State::BeginValue;
    stack_.clear();
    // endTop_ and err_ must be cleared along with the state, because eof() consults both before it
    // does anything else.
    endTop_ = false;
    bytes_ = 0;
    err_ = Error();
}

// step() counts a byte before dispatching it, so the position stored in the error includes the
// offending byte.
Scanner::Op Scanner::fail(unsigned char c, std::string_view context) {
    state_ = State::Error;
    err_ = Error(std::make_shared<SyntaxError>(fmt::format("invalid character {} {}", quoteChar(c), context), bytes_));
    return Failed;
}

// Callers set state_ before calling this, because fail() has to be the last to write it; the other
// order would overwrite Error and scanning would go on. The 10000th nested container passes, the
// 10001st fails.
Scanner::Op Scanner::push(unsigned char c, Parse p, Op success) {
    stack_.push_back(p);
    if (stack_.size() <= kMaxDepth) return success;
    return fail(c, "exceeded max depth");
}

// Closing the outermost container completes the document at once; closing an inner one makes it a
// finished value of its parent.
void Scanner::pop() {
    stack_.pop_back();
    if (stack_.empty()) {
        state_ = State::EndTop;
        endTop_ = true;
    } else {
        state_ = State::EndValue;
    }
}

Scanner::Op Scanner::beginValue(unsigned char c) {
    if (isSpace(c)) return SkipSpace;
    switch (c) {
        case '{':
            state_ = State::BeginStringOrEmpty;
            return push(c, Parse::ObjectKey, BeginObject);
        case '[':
            state_ = State::BeginValueOrEmpty;
            return push(c, Parse::ArrayValue, BeginArray);
        case '"':
            state_ = State::InString;
            return BeginLiteral;
        case '-':
            state_ = State::Neg;
            return BeginLiteral;
        case '0':
            state_ = State::Zero;
            return BeginLiteral;
        case 't':
            state_ = State::T;
            return BeginLiteral;
        case 'f':
            state_ = State::F;
            return BeginLiteral;
        case 'n':
            state_ = State::N;
            return BeginLiteral;
        default:
            break;
    }
    if (c >= '1' && c <= '9') {
        state_ = State::One;
        return BeginLiteral;
    }
    return fail(c, "looking for beginning of value");
}

// Handles the byte after a complete value or key; the top of stack_ tells which it was. In {"a":1}
// the ':' turns ObjectKey into ObjectValue, and the '}' arrives while still in the number state,
// gets here through afterNumber() and pops the object.
Scanner::Op Scanner::endValue(unsigned char c) {
    // An empty stack means a top-level number, string or literal has just ended.
    if (stack_.empty()) {
        state_ = State::EndTop;
        endTop_ = true;
        // The result is End even for a bad byte: for "1x" the error shows only in err_ and the
        // Error state, so a caller must not take End as success before asking eof().
        return isSpace(c) ? End : (fail(c, "after top-level value"), End);
    }
    if (isSpace(c)) {
        state_ = State::EndValue;
        return SkipSpace;
    }
    // ps refers into stack_, so assigning to it changes the entry in place; it must not be used
    // once pop() has run.
    Parse& ps = stack_.back();
    switch (ps) {
        case Parse::ObjectKey:
            if (c == ':') {
                ps = Parse::ObjectValue;
                state_ = State::BeginValue;
                return ObjectKey;
            }
            return fail(c, "after object key");
        case Parse::ObjectValue:
            if (c == ',') {
                ps = Parse::ObjectKey;
                // After a comma a key is required, so {"a":1,} is refused; '}' in place of a key
                // is accepted only directly after '{'.
                state_ = State::BeginString;
                return ObjectValue;
            }
            if (c == '}') {
                pop();
                return EndObject;
            }
            return fail(c, "after object key:value pair");
        case Parse::ArrayValue:
            if (c == ',') {
                // Likewise BeginValue does not accept ']', so [1,] is refused while [] passes
                // through BeginValueOrEmpty.
                state_ = State::BeginValue;
                return ArrayValue;
            }
            if (c == ']') {
                pop();
                return EndArray;
            }
            return fail(c, "after array element");
    }
    return fail(c, "after array element");
}

// Reached after the integer part, where a fraction or an exponent may still follow; any other byte
// ends the number.
Scanner::Op Scanner::afterNumber(unsigned char c) {
    if (c == '.') {
        state_ = State::Dot;
        return Continue;
    }
    if (c == 'e' || c == 'E') {
        state_ = State::E;
        return Continue;
    }
    return endValue(c);
}

Scanner::Op Scanner::literal(unsigned char c, char want, State next, const char* context) {
    if (c == static_cast<unsigned char>(want)) {
        state_ = next;
        return Continue;
    }
    // For "nulx" this gives: invalid character 'x' in literal null (expecting 'l').
    return fail(c, fmt::format("in literal {} (expecting {})", context, quoteChar(static_cast<unsigned char>(want))));
}

Scanner::Op Scanner::step(unsigned char c) {
    ++bytes_;
    switch (state_) {
        case State::BeginValue:
            return beginValue(c);
        case State::BeginValueOrEmpty:
            if (isSpace(c)) return SkipSpace;
            if (c == ']') return endValue(c);
            return beginValue(c);
        case State::BeginStringOrEmpty:
            if (isSpace(c)) return SkipSpace;
            if (c == '}') {
                // The entry is still ObjectKey, for which endValue() accepts only ':'. Switching
                // it to ObjectValue lets the '}' of an empty object close it.
                stack_.back() = Parse::ObjectValue;
                return endValue(c);
            }
            [[fallthrough]];
        case State::BeginString:
            if (isSpace(c)) return SkipSpace;
            if (c == '"') {
                state_ = State::InString;
                return BeginLiteral;
            }
            return fail(c, "looking for beginning of object key string");
        case State::EndValue:
            return endValue(c);
        case State::EndTop:
            if (!isSpace(c)) fail(c, "after top-level value");
            return End;
        case State::InString:
            if (c == '"') {
                // Keys and string values end in the same state; endValue() tells them apart by the
                // stack.
                state_ = State::EndValue;
                return Continue;
            }
            if (c == '\\') {
                state_ = State::InStringEsc;
                return Continue;
            }
            // Raw control bytes must be escaped inside strings. Bytes from 0x80 up pass, so UTF-8
            // is not checked here.
            if (c < 0x20) return fail(c, "in string literal");
            return Continue;
        case State::InStringEsc:
            switch (c) {
                case 'b':
                case 'f':
                case 'n':
                case 'r':
                case 't':
                case '\\':
                case '/':
                case '"':
                    state_ = State::InString;
                    return Continue;
                case 'u':
                    state_ = State::InStringEscU;
                    return Continue;
                default:
                    return fail(c, "in string escape code");
            }
        case State::InStringEscU:
        case State::InStringEscU1:
        case State::InStringEscU12:
        case State::InStringEscU123:
            if (!isHex(c)) return fail(c, "in \\u hexadecimal character escape");
            // Adding one moves to the next state, so the four InStringEscU states must stay
            // declared consecutively in this order. The fourth hex digit returns to InString;
            // surrogate pairing is not checked.
            state_ =
                state_ == State::InStringEscU123 ? State::InString : static_cast<State>(static_cast<int>(state_) + 1);
            return Continue;
        case State::Neg:
            if (c == '0') {
                state_ = State::Zero;
                return Continue;
            }
            if (c >= '1' && c <= '9') {
                state_ = State::One;
                return Continue;
            }
            return fail(c, "in numeric literal");
        case State::One:
            if (isDigit(c)) return Continue;
            return afterNumber(c);
        case State::Zero:
            // No digit may follow a leading zero: in "01" the 1 is treated as a byte after a
            // finished value and refused.
            return afterNumber(c);
        case State::Dot:
            if (isDigit(c)) {
                state_ = State::Dot0;
                return Continue;
            }
            return fail(c, "after decimal point in numeric literal");
        case State::Dot0:
            if (isDigit(c)) return Continue;
            // A second '.' is not accepted here, which is why afterNumber() is not used: "1.2.3"
            // fails at the second point.
            if (c == 'e' || c == 'E') {
                state_ = State::E;
                return Continue;
            }
            return endValue(c);
        case State::E:
            if (c == '+' || c == '-') {
                state_ = State::ESign;
                return Continue;
            }
            // The sign is optional, but at least one digit is required either way.
            [[fallthrough]];
        case State::ESign:
            if (isDigit(c)) {
                state_ = State::E0;
                return Continue;
            }
            return fail(c, "in exponent of numeric literal");
        case State::E0:
            if (isDigit(c)) return Continue;
            return endValue(c);
        case State::T:
            return literal(c, 'r', State::Tr, "true");
        case State::Tr:
            return literal(c, 'u', State::Tru, "true");
        case State::Tru:
            return literal(c, 'e', State::EndValue, "true");
        case State::F:
            return literal(c, 'a', State::Fa, "false");
        case State::Fa:
            return literal(c, 'l', State::Fal, "false");
        case State::Fal:
            return literal(c, 's', State::Fals, "false");
        case State::Fals:
            return literal(c, 'e', State::EndValue, "false");
        case State::N:
            return literal(c, 'u', State::Nu, "null");
        case State::Nu:
            return literal(c, 'l', State::Nul, "null");
        case State::Nul:
            return literal(c, 'l', State::EndValue, "null");
        case State::Error:
            return Failed;
    }
    return Failed;
}

Scanner::Op Scanner::eof() {
    // err_ comes before endTop_ because trailing data such as "1x" sets both.
    if (err_) return Failed;
    if (endTop_) return End;
    // A blank ends a pending number: "12" becomes complete here, while "[1" stays open and reports
    // the unexpected end. Input cut inside a literal fails on the blank itself, so "tru" reports
    // invalid character ' ' in literal true (expecting 'e').
    step(' ');
    // The blank is not part of the input, so it is taken out of the count again.
    --bytes_;
    if (endTop_) return End;
    if (!err_) err_ = Error(std::make_shared<SyntaxError>("unexpected end of JSON input", bytes_));
    return Failed;
}

Error checkValid(std::string_view data) {
    Scanner s;
    for (size_t i = 0; i < data.size();) {
        i += s.plainRun(data.data() + i, data.size() - i);
        // The run may reach the end of the data, so this check must precede the read of data[i].
        if (i == data.size()) break;
        // End does not stop the loop, as blanks may follow the value; an error hidden behind End
        // is reported by eof() at the latest.
        if (s.step(static_cast<unsigned char>(data[i++])) == Scanner::Failed) return s.err();
    }
    if (s.eof() == Scanner::Failed) return s.err();
    return {};
}

}  // namespace platform::json
