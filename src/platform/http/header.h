// HTTP header fields with Go's canonical key form ("content-type" -> "Content-Type").
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::http {

// Go's textproto.CanonicalMIMEHeaderKey: a key with a byte that is not a token byte stays as given.
std::string canonicalKey(std::string_view key);

class Header {
public:
    using Entry = std::pair<std::string, std::string>;

    // The first value of `key`, or "".
    std::string get(std::string_view key) const;
    std::vector<std::string> values(std::string_view key) const;
    bool has(std::string_view key) const;
    // Replaces every value of `key`.
    void set(std::string_view key, std::string value);
    void add(std::string_view key, std::string value);
    void del(std::string_view key);

    // Canonical keys, values in the order they were added.
    const std::vector<Entry>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

private:
    std::vector<Entry> entries_;
};

// Whether the comma-separated list in `value` holds `token` (case-insensitive), as in "Connection: close".
bool hasToken(std::string_view value, std::string_view token);

}  // namespace platform::http
