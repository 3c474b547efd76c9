// Form and query values (Go's url.Values): each key with all its values in
// the order they came, and the query-string decoding that fills them.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform::form {

class Values {
public:
    void add(std::string key, std::string value) { map_[std::move(key)].push_back(std::move(value)); }
    // The first value of `key`; empty when it has none.
    std::string get(std::string_view key) const;
    // Every value of `key`, in order.
    const std::vector<std::string>& all(std::string_view key) const;
    bool has(std::string_view key) const { return map_.find(key) != map_.end(); }
    bool empty() const { return map_.empty(); }

private:
    std::map<std::string, std::vector<std::string>, std::less<>> map_;
};

// Parses "a=1&b=2" as a URL query: '+' is a blank, %XX a byte. A pair with a bad
// escape or a semicolon is skipped and the rest still read; the first such
// fault is returned.
Error parseQuery(std::string_view text, Values& into);

// Decodes %XX escapes, and '+' as a blank when `plusIsSpace` (query text).
// A bad escape fails as Go's url.EscapeError: invalid URL escape "%zz".
Result<std::string> unescape(std::string_view text, bool plusIsSpace);

}  // namespace platform::form
