// Interim JSON output for the routes' replies, with the encoder rules the page
// relies on: keys in the order written, "<", ">", "&", U+2028 and U+2029
// escaped, each invalid UTF-8 byte written as \ufffd.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace filemanager {

void appendJsonString(std::string& out, std::string_view s);
// ["a","b"]
std::string jsonStringList(const std::vector<std::string>& list);

// Appends {"key":value,...} to a string; the names say the value's type, so a
// string literal can never pass as a boolean.
class JsonObject {
public:
    explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
    JsonObject& text(std::string_view key, std::string_view value);
    JsonObject& integer(std::string_view key, int64_t value);
    JsonObject& boolean(std::string_view key, bool value);
    JsonObject& raw(std::string_view key, std::string_view json);
    void close() { out_ += '}'; }

private:
    void key(std::string_view name);
    std::string& out_;
    bool first_ = true;
};

}  // namespace filemanager
