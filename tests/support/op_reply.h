// What the operation tests share: a request body from a text, and an operation's reply as
// one text to compare.
#pragma once

#include <string>

#include "platform/error.h"
#include "platform/io.h"
#include "platform/json/writer.h"

namespace testsupport {

// The request body of a test.
struct Body : platform::io::StringReader {
    explicit Body(std::string text) : platform::io::StringReader(std::move(text)) {}
};

// A reply as JSON, or "error: " and the error's text.
template <class T>
std::string reply(const platform::Result<T>& r) {
    if (!r) return "error: " + r.error().message();
    return *platform::json::marshal(*r);
}

// A value as the JSON a route sends.
std::string json(const auto& v) { return *platform::json::marshal(v); }

inline std::string reply(const platform::Error& e) { return e ? "error: " + e.message() : "ok"; }

}  // namespace testsupport
