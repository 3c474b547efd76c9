/*
 * Builds a request from a method and a request target, splitting the target into host, path and
 * query.
 */
#include "platform/http/request.h"

namespace platform::http {

Result<Request> Request::make(std::string method, std::string_view target) {
    Request r;
    r.method_ = std::move(method);
    r.target_ = std::string(target);
    r.body_ = std::make_shared<io::StringReader>("");
    if (target == "*") {
        r.path_ = r.target_;
        return r;
    }
    std::string_view rest = target;
    if (rest.starts_with("http://") || rest.starts_with("https://")) {
        rest.remove_prefix(rest.find("//") + 2);
        size_t slash = rest.find_first_of("/?");
        r.host_ = std::string(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    } else if (!rest.starts_with('/')) {
        return fail("invalid URI for request");
    }
    size_t q = rest.find('?');
    if (q != std::string_view::npos) {
        r.rawQuery_ = std::string(rest.substr(q + 1));
        rest = rest.substr(0, q);
    }
    // Unescaped only after the query is cut off, so an escaped "?" (%3F) stays in the path instead
    // of starting a query.
    auto path = unescape(rest, false);
    if (!path) return fail(path.error());
    r.path_ = std::move(*path);
    r.query_ = parseQuery(r.rawQuery_);
    return r;
}

}  // namespace platform::http
