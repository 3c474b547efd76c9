/*
 * Walks a cursor over JSON text to skip values, build dynamic ones and word type errors. Numbers
 * are first cut out as text and then converted, so a failed conversion can still quote the
 * original. skipValue needs well-formed input, because it looks for closing quotes and brackets
 * without testing for the end of the text. A number that does not fit is recorded as an error
 * while the walk goes on, so the cursor stays in step with the input.
 */
#include "platform/json/reader.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform::json::detail {
namespace {

bool numberByte(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Integers stay exact while they fit int64 or uint64.
bool dynamicNumber(std::string_view text, Value& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    // A fraction or exponent makes the number a double even when its value is whole, as in "1e3".
    if (text.find_first_of(".eE") == std::string_view::npos) {
        long long i = 0;
        if (auto r = std::from_chars(b, e, i); r.ec == std::errc() && r.ptr == e) {
            out = static_cast<int64_t>(i);
            return true;
        }
        // 9223372036854775808 is one too large for int64 and lands here; 18446744073709551616 fits
        // neither type and falls through to double.
        unsigned long long u = 0;
        if (auto r = std::from_chars(b, e, u); r.ec == std::errc() && r.ptr == e) {
            out = static_cast<uint64_t>(u);
            return true;
        }
    }
    double d = 0;
    if (!parseFloat(text, d)) return false;
    out = d;
    return true;
}

template <class F>
bool parseFloatAs(std::string_view text, F& out) {
    F v{};
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec == std::errc()) {
        out = v;
        return true;
    }
    if (r.ec != std::errc::result_out_of_range) return false;
    // Out of range either way: only the too-large side is an error.
    std::string copy(text);
    errno = 0;
    // from_chars reports too large and too small with the same code, so strtod, which needs the
    // terminated copy, tells them apart: "1e400" gives infinity and fails, "1e-400" gives zero and
    // passes.
    double d = std::strtod(copy.c_str(), nullptr);
    // The second test matters for float: "1e39" is finite as a double but above the largest float.
    if (std::isinf(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<F>::max())) return false;
    out = static_cast<F>(d);
    return true;
}

}  // namespace

bool parseFloat(std::string_view text, double& out) { return parseFloatAs(text, out); }
bool parseFloat(std::string_view text, float& out) { return parseFloatAs(text, out); }

// Only ASCII letters are folded; other bytes must match exactly.
bool equalFold(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

const char* kindName(char first) {
    switch (first) {
        case '"':
            return "string";
        case '{':
            return "object";
        case '[':
            return "array";
        case 't':
        case 'f':
            return "bool";
        // Digits and the minus sign end up here, and so would the "n" of null.
        default:
            return "number";
    }
}

std::string_view Cursor::number() {
    skipSpace();
    const char* start = p_;
    while (p_ < end_ && numberByte(*p_)) ++p_;
    // The run is not checked against the number grammar, and it is empty when no number byte
    // follows.
    return {start, static_cast<size_t>(p_ - start)};
}

void Cursor::skipValue() {
    skipSpace();
    // In {"a":[1,2]} the depth goes 1, 2, 1, 0, and the loop ends at the last brace.
    size_t depth = 0;
    do {
        char c = *p_;
        if (c == '"') {
            // Strings are passed whole, so brackets inside them do not count. A backslash takes
            // the next byte with it, so an escaped quote does not end the string.
            ++p_;
            while (*p_ != '"') p_ += *p_ == '\\' ? 2 : 1;
            ++p_;
        } else if (c == '{' || c == '[') {
            ++depth;
            ++p_;
        } else if (c == '}' || c == ']') {
            --depth;
            ++p_;
        } else if (depth > 0) {
            ++p_;  // blanks, commas, colons and the bytes of literals inside a container
        } else {
            // A bare number or literal has no closing byte. It stops at a delimiter, which is left
            // for the caller, or at the end of the text.
            while (p_ < end_ && *p_ != ',' && *p_ != '}' && *p_ != ']' && *p_ != ' ' && *p_ != '\n' && *p_ != '\t' &&
                   *p_ != '\r')
                ++p_;
        }
    } while (depth > 0);
}

std::string_view Cursor::rawValue() {
    skipSpace();
    const char* start = p_;
    skipValue();
    return {start, static_cast<size_t>(p_ - start)};
}

void Cursor::dynamic(Value& root) {
    // Iterative, so that deep input cannot exhaust a small thread stack.
    std::vector<Value*> open;
    // The place of the next member of an open container.
    auto slot = [this](Value& container) -> Value* {
        // Growing an array may move its elements, but only the innermost open container grows, and
        // its earlier members are complete and no longer pointed to.
        if (container.is_array()) return &container.get_array().emplace_back(nullptr);
        std::string_view k = key();
        // A repeated key returns the existing place, so the last value wins.
        return &container.get_object()[k];
    };
    Value* target = &root;
    for (;;) {
        char c = peek();
        switch (c) {
            case '{':
            case '[':
                take();
                if (c == '{')
                    target->emplace_object();
                else
                    target->emplace_array();
                // An empty container is complete at once; asking for a slot first would put a null
                // into "[]".
                if (peek() == (c == '{' ? '}' : ']')) {
                    take();
                    break;
                }
                open.push_back(target);
                target = slot(*target);
                continue;
            case '"': {
                std::string s;
                string(s);
                *target = boost::json::string(s);
                break;
            }
            case 't':
            case 'f':
                *target = c == 't';
                skipLiteral(c == 't' ? 4 : 5);
                break;
            case 'n':
                *target = nullptr;
                skipLiteral(4);
                break;
            default: {
                std::string_view text = number();
                if (!dynamicNumber(text, *target)) {
                    // A number such as 1e400 is stored as null, and the walk continues behind it.
                    typeError("number " + std::string(text), "float64");
                    *target = nullptr;
                }
            }
        }
        // The value is complete: close containers until one has more members.
        for (;;) {
            if (open.empty()) return;
            // This takes either a comma or a closing bracket. In [[1],2] the "]" after 1 closes
            // the inner array, and the next round takes the comma and opens a slot in the outer
            // one.
            if (take() == ',') {
                target = slot(*open.back());
                break;
            }
            open.pop_back();
        }
    }
}

void Cursor::typeError(std::string_view value, const std::string& type) {
    // The first error is kept and later ones are dropped.
    if (first_) return;
    std::string text = "json: cannot unmarshal " + std::string(value);
    // A path of "a" and "b" is written as "a.b" after the record's name. Without a record the name
    // is empty but its dot stays, as in "field .a.b".
    if (record_ || !path_.empty()) {
        text += " into Go struct field " + (record_ ? shortName(*record_) : std::string()) + ".";
        for (size_t i = 0; i < path_.size(); ++i) {
            if (i > 0) text += '.';
            text += path_[i];
        }
    } else {
        text += " into Go value";
    }
    text += " of type " + type;
    first_ = Error(std::make_shared<UnmarshalTypeError>(std::move(text)));
}

}  // namespace platform::json::detail
