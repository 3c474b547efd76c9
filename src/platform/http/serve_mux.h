// A request multiplexer in the manner of Go's http.ServeMux: every method, exact paths, and
// patterns ending in "/" that take their whole subtree (the longest wins; "/" takes the rest).
// An unclean path is redirected to its clean form, and "/dir" to "/dir/" when only the subtree
// is registered, both with 301.
#pragma once

#include <map>
#include <string>

#include "platform/http/response_writer.h"

namespace platform::http {

class ServeMux {
public:
    // A duplicate, empty or handler-less registration throws std::invalid_argument.
    void handle(const std::string& pattern, Handler handler);

    void serve(ResponseWriter& w, Request& r) const;
    // The mux as a server handler; the mux must outlive it.
    Handler handler() const;

private:
    const Handler* match(const std::string& path) const;

    std::map<std::string, Handler> routes_;
};

}  // namespace platform::http
