/*
 * Sends a request to the handler with the best matching pattern, whatever its method. serve()
 * first settles the path, answering with a redirect when the clean form or a trailing "/" differs
 * from what came, and calls match() only for a path that needs neither.
 */
#include "platform/http/serve_mux.h"

#include <stdexcept>

namespace platform::http {

namespace {

// Go's http cleanPath: rooted path.Clean that keeps a trailing "/".
std::string muxCleanPath(const std::string& p) {
    if (p.empty()) return "/";
    std::string rooted = p.front() == '/' ? p : "/" + p;
    std::string clean = pathClean(rooted);
    if (rooted.back() == '/' && clean != "/") clean += '/';
    return clean;
}

}  // namespace

void ServeMux::handle(const std::string& pattern, Handler handler) {
    if (pattern.empty()) throw std::invalid_argument("http: invalid pattern");
    if (!handler) throw std::invalid_argument("http: nil handler");
    if (!routes_.emplace(pattern, std::move(handler)).second) {
        throw std::invalid_argument("http: multiple registrations for " + pattern);
    }
}

const Handler* ServeMux::match(const std::string& path) const {
    if (auto it = routes_.find(path); it != routes_.end()) return &it->second;
    const Handler* best = nullptr;
    size_t bestLen = 0;
    for (const auto& [pattern, h] : routes_) {
        // handle() refuses empty patterns, so back() is valid. With "/" and "/a/" registered,
        // "/a/b" goes to "/a/".
        if (pattern.back() == '/' && path.starts_with(pattern) && pattern.size() > bestLen) {
            best = &h;
            bestLen = pattern.size();
        }
    }
    return best;
}

void ServeMux::serve(ResponseWriter& w, Request& r) const {
    if (r.target() == "*") {
        // HTTP/1.1 connections persist unless told otherwise; HTTP/1.0 ones close by default.
        if (r.protoMinor() >= 1) w.header().set("Connection", "close");
        w.writeHeader(400);
        return;
    }
    std::string query = r.rawQuery().empty() ? "" : "?" + r.rawQuery();
    std::string path = r.method() == "CONNECT" ? r.path() : muxCleanPath(r.path());
    // Checked before the clean-path redirect, so "/x/../dir" reaches "/dir/" in one step instead
    // of two.
    if (!routes_.count(path) && routes_.count(path + "/")) {
        redirect(w, r, escapePath(path + "/") + query, 301);
        return;
    }
    if (path != r.path()) {
        redirect(w, r, escapePath(path) + query, 301);
        return;
    }
    if (const Handler* h = match(path)) {
        (*h)(w, r);
        return;
    }
    notFound(w);
}

Handler ServeMux::handler() const {
    return [this](ResponseWriter& w, Request& r) { serve(w, r); };
}

}  // namespace platform::http
