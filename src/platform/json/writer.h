// Writing values as JSON with Go's encoding/json rules: record keys in field
// order, omit-when-empty per field, nil (nullopt) written as null, map keys
// sorted, HTML characters and U+2028/U+2029 escaped, shortest round-trip numbers.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "platform/error.h"
#include "platform/io.h"
#include "platform/json/record.h"
#include "platform/json/text.h"

namespace platform::json {

namespace detail {

void appendInt(std::string& out, long long v);
void appendUint(std::string& out, unsigned long long v);
// Go's float formatting; NaN and infinities are an error.
Error appendFloat(std::string& out, double v, int bits);
Error appendDynamic(std::string& out, const Value& v);
// Validated and compacted; an empty text is null.
Error appendRaw(std::string& out, std::string_view raw);
void appendKey(std::string& out, std::string_view key);

// Go's isEmptyValue, for omitempty.
template <class T>
bool isEmpty(const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        return !v;
    } else if constexpr (std::is_arithmetic_v<T>) {
        return v == 0;
    } else if constexpr (std::is_same_v<T, std::string> || IsVector<T>::value || IsStringMap<T>::value) {
        return v.empty();
    } else if constexpr (IsOptional<T>::value) {
        if constexpr (IsVector<typename T::value_type>::value) return !v || v->empty();
        return !v.has_value();
    } else if constexpr (std::is_same_v<T, RawMessage>) {
        return v.text.empty();
    } else if constexpr (std::is_same_v<T, Value>) {
        return v.is_null();
    } else {
        return false;  // records are never empty
    }
}

template <class T>
Error append(std::string& out, const T& v);

template <Record T>
Error appendRecord(std::string& out, const T& v) {
    static constexpr auto kFields = fields<T>();
    out += '{';
    bool first = true;
    Error err;
    std::apply(
        [&](const auto&... f) {
            auto one = [&](const auto& fd) {
                const auto& member = v.*(fd.member);
                if (fd.omitEmpty && isEmpty(member)) return true;
                if (!first) out += ',';
                first = false;
                appendKey(out, fd.key);
                err = append(out, member);
                return !err;
            };
            (one(f) && ...);
        },
        kFields);
    out += '}';
    return err;
}

template <class T>
Error append(std::string& out, const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        out += v ? "true" : "false";
    } else if constexpr (Integer<T>) {
        if constexpr (std::is_signed_v<T>)
            appendInt(out, v);
        else
            appendUint(out, v);
    } else if constexpr (std::is_floating_point_v<T>) {
        return appendFloat(out, v, sizeof(T) == 4 ? 32 : 64);
    } else if constexpr (std::is_same_v<T, std::string>) {
        appendQuoted(out, v);
    } else if constexpr (std::is_same_v<T, RawMessage>) {
        return appendRaw(out, v.text);
    } else if constexpr (std::is_same_v<T, Value>) {
        return appendDynamic(out, v);
    } else if constexpr (IsOptional<T>::value) {
        if (!v) {
            out += "null";
            return {};
        }
        return append(out, *v);
    } else if constexpr (IsVector<T>::value) {
        static_assert(sizeof(typename T::value_type) > 1 || !Integer<typename T::value_type>,
                      "a byte list would be base64 in Go: use std::string");
        out += '[';
        for (size_t i = 0; i < v.size(); ++i) {
            if (i > 0) out += ',';
            if (Error e = append(out, static_cast<const typename T::value_type&>(v[i]))) return e;
        }
        out += ']';
    } else if constexpr (IsStringMap<T>::value) {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : v) {
            if (!first) out += ',';
            first = false;
            appendKey(out, key);
            if (Error e = append(out, value)) return e;
        }
        out += '}';
    } else {
        return appendRecord(out, v);
    }
    return {};
}

}  // namespace detail

// json.Marshal onto the end of `out`, for a text built of many values; on a
// failure `out` may end in part of the value.
template <class T>
Error marshalAppend(std::string& out, const T& v) {
    return detail::append(out, v);
}

// json.Marshal: the value's JSON text, without a line feed.
template <class T>
Result<std::string> marshal(const T& v) {
    std::string out;
    if (Error e = marshalAppend(out, v)) return fail(e);
    return out;
}

// json.NewEncoder(w).Encode(v): the text and one line feed; nothing is written
// when the value cannot be encoded.
template <class T>
Error encode(io::Writer& w, const T& v) {
    std::string out;
    if (Error e = detail::append(out, v)) return e;
    out += '\n';
    return w.write(out);
}

}  // namespace platform::json
