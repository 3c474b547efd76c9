// URL pieces the server and router need, with Go's net/url and path rules.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform::http {

// Decodes %XX escapes; `plusIsSpace` for query text. A bad escape fails as Go's url.EscapeError.
Result<std::string> unescape(std::string_view s, bool plusIsSpace);
// Escapes a decoded path for a Location or request line (Go's url.PathEscape rules, "/" kept).
std::string escapePath(std::string_view path);
// Escapes one query key or value (Go's url.QueryEscape).
std::string escapeQuery(std::string_view s);

// Go's url.Values: every key with its values in arrival order.
class Values {
public:
    // The first value, or "".
    std::string get(const std::string& key) const;
    const std::vector<std::string>& all(const std::string& key) const;
    bool has(const std::string& key) const { return map_.count(key) > 0; }
    void add(std::string key, std::string value) { map_[std::move(key)].push_back(std::move(value)); }
    const std::map<std::string, std::vector<std::string>>& map() const { return map_; }

private:
    std::map<std::string, std::vector<std::string>> map_;
};

// Go's url.ParseQuery: pairs that cannot be decoded (or hold ';') are skipped.
Values parseQuery(std::string_view rawQuery);

// Go's path.Clean.
std::string pathClean(std::string_view p);
// The router's cleaning: rooted, "." and ".." resolved, repeated "/" merged, a trailing "/" kept.
std::string cleanPath(std::string_view p);

}  // namespace platform::http
