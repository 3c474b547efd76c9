// Reading JSON into values with Go's encoding/json rules.
//
// Keys match record fields exactly first, then with ASCII letters folded;
// unknown keys are skipped; a later duplicate key overwrites an earlier one.
// null leaves bools, numbers, strings and records as they were and empties the
// nil-able kinds (optional, lists, maps, Value, RawMessage becomes "null"), as Go
// sets pointers, slices, maps and interfaces to nil. A list decodes into the
// existing elements first (Go reuses a slice's elements). A value of the wrong
// type is skipped and reported, the rest still decodes: the first such error is
// returned. Syntax is checked before anything is filled.
//
// Error texts, everywhere the same and Go's own:
//   unexpected end of JSON input
//   invalid character 'x' looking for beginning of value   (and Go's other syntax contexts)
//   invalid character 'x' after top-level value           (trailing data)
//   json: cannot unmarshal string into Go struct field Request.a.b of type int
//     (Request: the innermost record; a.b: the JSON keys from the outermost record)
//   json: cannot unmarshal number 1.5 into Go value of type int   (no record around it)
//   json: cannot unmarshal number 300 into Go struct field R.n of type int8
#pragma once

#include <charconv>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/json/record.h"
#include "platform/json/scanner.h"
#include "platform/json/text.h"

namespace platform::json {

class UnmarshalTypeError : public ErrorNode {
public:
    explicit UnmarshalTypeError(std::string message) : message_(std::move(message)) {}
    std::string message() const override { return message_; }

private:
    std::string message_;
};

namespace detail {

// Walks text that is already known to be valid JSON.
class Cursor {
public:
    Cursor(const char* p, const char* end) : p_(p), end_(end) {}

    char peek() {
        skipSpace();
        return *p_;
    }
    // Consumes one structural character (after blanks).
    char take() {
        skipSpace();
        return *p_++;
    }
    // true, false or null: the first letter decides.
    void skipLiteral(size_t n) { p_ += n; }
    std::string_view number();
    std::string_view key() {
        skipSpace();
        auto k = unquoteView(p_, end_, scratch_);
        take();  // ':'
        return k;
    }
    void string(std::string& out) {
        skipSpace();
        out.clear();
        p_ = unquote(p_, end_, out);
    }
    // Past one whole value of any kind.
    void skipValue();
    // The exact text of the next value.
    std::string_view rawValue();
    void dynamic(Value& out);

    // Type errors: the first is kept, with the record and key path it happened in.
    void typeError(std::string_view value, const std::string& type);
    const Error& firstError() const { return first_; }

    struct Context {
        const std::type_info* record = nullptr;
        size_t depth = 0;
    };
    Context enterField(const std::type_info& record, std::string_view key) {
        Context saved{record_, path_.size()};
        record_ = &record;
        path_.push_back(key);
        return saved;
    }
    void leaveField(const Context& saved) {
        record_ = saved.record;
        path_.resize(saved.depth);
    }

private:
    void skipSpace() {
        while (*p_ == ' ' || *p_ == '\n' || *p_ == '\t' || *p_ == '\r') ++p_;
    }

    const char* p_;
    const char* end_;
    std::string scratch_;
    Error first_;
    const std::type_info* record_ = nullptr;
    std::vector<std::string_view> path_;
};

// The kind of a JSON value as Go's error texts name it.
const char* kindName(char first);

template <class T>
void decode(Cursor& c, T& v);

// Whether `a` and `b` are equal with ASCII letters folded.
bool equalFold(std::string_view a, std::string_view b);

template <Record T>
void decodeMembers(Cursor& c, T& v) {
    static constexpr auto kFields = fields<T>();
    if (c.peek() == '}') {
        c.take();
        return;
    }
    for (;;) {
        std::string_view key = c.key();
        auto matchWith = [&](auto&& same) {
            return std::apply(
                [&](const auto&... f) {
                    auto one = [&](const auto& fd) {
                        if (!same(fd.key, key)) return false;
                        auto saved = c.enterField(typeid(T), fd.key);
                        decode(c, v.*(fd.member));
                        c.leaveField(saved);
                        return true;
                    };
                    return (one(f) || ...);
                },
                kFields);
        };
        if (!matchWith([](std::string_view a, std::string_view b) { return a == b; }) && !matchWith(equalFold))
            c.skipValue();
        if (c.take() == '}') return;
    }
}

template <Integer T>
void decodeNumber(Cursor& c, std::string_view text, T& v) {
    using Wide = std::conditional_t<std::is_signed_v<T>, long long, unsigned long long>;
    Wide n{};
    auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::in_range<T>(n)) {
        c.typeError("number " + std::string(text), typeName<T>());
        return;
    }
    v = static_cast<T>(n);
}

// Go's ParseFloat: an overflow is an error, an underflow is zero.
bool parseFloat(std::string_view text, double& out);
bool parseFloat(std::string_view text, float& out);

template <class T>
void decode(Cursor& c, T& v) {
    char first = c.peek();
    if (first == 'n') {
        c.skipLiteral(4);
        if constexpr (IsOptional<T>::value) {
            v.reset();
        } else if constexpr (IsVector<T>::value || IsStringMap<T>::value) {
            v.clear();
        } else if constexpr (std::is_same_v<T, Value>) {
            v = nullptr;
        } else if constexpr (std::is_same_v<T, RawMessage>) {
            v.text = "null";
        }
        return;
    }
    if constexpr (std::is_same_v<T, RawMessage>) {
        v.text = std::string(c.rawValue());
    } else if constexpr (std::is_same_v<T, Value>) {
        c.dynamic(v);
    } else if constexpr (IsOptional<T>::value) {
        // A nil-able list stays nil on a type error, as a Go slice does; a pointer is allocated first.
        if (IsVector<typename T::value_type>::value && first != '[') {
            c.typeError(kindName(first), typeName<typename T::value_type>());
            c.skipValue();
            return;
        }
        if (!v) v.emplace();
        decode(c, *v);
    } else if constexpr (std::is_same_v<T, bool>) {
        if (first == 't' || first == 'f') {
            v = first == 't';
            c.skipLiteral(first == 't' ? 4 : 5);
            return;
        }
        c.typeError(kindName(first), typeName<T>());
        c.skipValue();
    } else if constexpr (Integer<T> || std::is_floating_point_v<T>) {
        if (first != '-' && (first < '0' || first > '9')) {
            c.typeError(kindName(first), typeName<T>());
            c.skipValue();
            return;
        }
        std::string_view text = c.number();
        if constexpr (Integer<T>) {
            decodeNumber(c, text, v);
        } else if (!parseFloat(text, v)) {
            c.typeError("number " + std::string(text), typeName<T>());
        }
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (first != '"') {
            c.typeError(kindName(first), typeName<T>());
            c.skipValue();
            return;
        }
        c.string(v);
    } else if constexpr (IsVector<T>::value) {
        static_assert(sizeof(typename T::value_type) > 1 || !Integer<typename T::value_type>,
                      "a byte list would be base64 in Go: use std::string");
        if (first != '[') {
            c.typeError(kindName(first), typeName<T>());
            c.skipValue();
            return;
        }
        c.take();
        size_t i = 0;
        if (c.peek() != ']') {
            do {
                if (i == v.size()) v.emplace_back();
                if constexpr (std::is_same_v<typename T::value_type, bool>) {
                    bool b = v[i];  // std::vector<bool> hands out proxies
                    decode(c, b);
                    v[i] = b;
                } else {
                    decode(c, v[i]);
                }
                ++i;
            } while (c.take() == ',');
        } else {
            c.take();
        }
        v.resize(i);
    } else if constexpr (IsStringMap<T>::value) {
        if (first != '{') {
            c.typeError(kindName(first), typeName<T>());
            c.skipValue();
            return;
        }
        c.take();
        if (c.peek() == '}') {
            c.take();
            return;
        }
        do {
            std::string key(c.key());
            typename T::mapped_type elem{};
            decode(c, elem);
            v.insert_or_assign(std::move(key), std::move(elem));
        } while (c.take() == ',');
    } else {
        static_assert(Record<T>, "no JSON form for this type: declare json::fields<T>()");
        if (first != '{') {
            c.typeError(kindName(first), typeName<T>());
            c.skipValue();
            return;
        }
        c.take();
        decodeMembers(c, v);
    }
}

// Decodes one value from `text`, already checked to be valid JSON.
template <class T>
Error decodeValid(std::string_view text, T& v) {
    Cursor c(text.data(), text.data() + text.size());
    decode(c, v);
    return c.firstError();
}

}  // namespace detail

// json.Unmarshal: `data` must hold exactly one JSON value (blanks around it allowed).
template <class T>
Error unmarshal(std::string_view data, T& v) {
    if (Error e = checkValid(data)) return e;
    return detail::decodeValid(data, v);
}

}  // namespace platform::json
