// Go's http.StripPrefix with http.FileServer over a built-in tree: files through serveContent
// (types, ranges; no Last-Modified, built-in files have no time), "dir" redirected to "dir/",
// ".../index.html" to "./", a directory's index.html or else an HTML list of its entries, and
// "404 page not found" for anything else.
#pragma once

#include <string>

#include "platform/http/response_writer.h"
#include "platform/http/static_tree.h"

namespace platform::http {

// Serves the request path less `prefix` from `tree`, which must outlive the handler.
Handler staticFileServer(const StaticTree& tree, std::string prefix);

}  // namespace platform::http
