// URL pieces the server and router need, with Go's net/url and path rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/form/values.h"

namespace platform::http {

// Decodes %XX escapes; `plusIsSpace` for query text.
using form::unescape;
// Escapes a decoded path for a Location or request line (Go's url.PathEscape rules, "/" kept).
std::string escapePath(std::string_view path);
// Escapes one query key or value (Go's url.QueryEscape).
std::string escapeQuery(std::string_view s);

// Go's url.Values, shared with the form layer.
using form::Values;
// Go's url.ParseQuery: pairs that cannot be decoded (or hold ';') are skipped.
inline Values parseQuery(std::string_view rawQuery) {
    Values v;
    (void)form::parseQuery(rawQuery, v);
    return v;
}

// Go's path.Clean.
std::string pathClean(std::string_view p);
// The router's cleaning: rooted, "." and ".." resolved, repeated "/" merged, a trailing "/" kept.
std::string cleanPath(std::string_view p);

}  // namespace platform::http
