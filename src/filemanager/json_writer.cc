/*
 * Builds JSON by appending to a string the caller owns, with no tree in between. JsonObject writes
 * the commas and colons and passes keys and text through appendJsonString, which does all the
 * escaping.
 */
#include "filemanager/json_writer.h"

#include "filemanager/utf8.h"

namespace filemanager {

namespace {

// Bytes from 0x80 up are not always escaped, but they must leave the fast path to be checked as
// UTF-8.
bool needsEscape(unsigned char c) {
    return c < 0x20 || c >= 0x80 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&';
}

}  // namespace

void appendJsonString(std::string& out, std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    while (!s.empty()) {
        // Each round copies the longest run that needs no escape in one append, then handles the
        // single character that stopped it.
        size_t plain = 0;
        while (plain < s.size() && !needsEscape(static_cast<unsigned char>(s[plain]))) ++plain;
        out.append(s.data(), plain);
        s.remove_prefix(plain);
        if (s.empty()) break;
        unsigned char c = static_cast<unsigned char>(s.front());
        if (c >= 0x80) {
            Rune r = decodeRune(s);
            if (!r.valid) {
                out += "\\ufffd";
            } else if (r.value == 0x2028 || r.value == 0x2029) {
                out += r.value == 0x2028 ? "\\u2028" : "\\u2029";
            } else {
                out.append(s.data(), r.width);
            }
            // The loop advances by the decoded width, invalid input included, so it ends only if
            // that width is never 0.
            s.remove_prefix(r.width);
            continue;
        }
        s.remove_prefix(1);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
        }
    }
    out += '"';
}

std::string jsonStringList(const std::vector<std::string>& list) {
    std::string out = "[";
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) out += ',';
        appendJsonString(out, list[i]);
    }
    return out + "]";
}

// Writes the comma owed since the previous member, so exactly one value must follow each call.
void JsonObject::key(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    appendJsonString(out_, name);
    out_ += ':';
}

JsonObject& JsonObject::text(std::string_view k, std::string_view value) {
    key(k);
    appendJsonString(out_, value);
    return *this;
}

JsonObject& JsonObject::integer(std::string_view k, int64_t value) {
    key(k);
    out_ += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::boolean(std::string_view k, bool value) {
    key(k);
    out_ += value ? "true" : "false";
    return *this;
}

// `json` goes in unchecked and must be one complete JSON value, such as the result of
// jsonStringList.
JsonObject& JsonObject::raw(std::string_view k, std::string_view json) {
    key(k);
    out_ += json;
    return *this;
}

}  // namespace filemanager
