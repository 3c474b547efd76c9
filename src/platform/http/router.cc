/*
 * Finds the handler for a request by method, then by path, and works out a useful reply when there
 * is none. handle() fills one table per method and refuses clashing routes. serve() asks lookup()
 * first, then tries a redirect to a near match in the same table, then looks at the other methods
 * for an OPTIONS answer or a 405, and ends in a 404. Matches point into the tables, so routes are
 * to be registered before requests are served.
 */
#include "platform/http/router.h"

#include <algorithm>
#include <stdexcept>

#include "platform/http/internal/ascii.h"

namespace platform::http {

std::string Params::byName(std::string_view name) const {
    for (const auto& p : list_) {
        if (p.key == name) return p.value;
    }
    return {};
}

namespace {

[[noreturn]] void refuse(const std::string& why, const std::string& method, const std::string& path) {
    throw std::invalid_argument(fmt::format("router: {} ({} '{}')", why, method, path));
}

std::string toggleSlash(const std::string& path) {
    return path.ends_with('/') ? path.substr(0, path.size() - 1) : path + "/";
}

}  // namespace

void Router::handle(const std::string& method, const std::string& path, Handle handle) {
    if (method.empty()) refuse("method must not be empty", method, path);
    if (path.empty() || path.front() != '/') refuse("path must begin with '/'", method, path);
    if (!handle) refuse("handle must not be empty", method, path);
    Table& table = tables_[method];
    size_t star = path.find('*');
    if (path.find("/:") != std::string::npos) refuse("named parameters are not supported", method, path);
    if (star == std::string::npos) {
        // An exact route below a catch-all is refused here and the reverse order further down, so
        // the outcome does not depend on which was registered first.
        for (const auto& c : table.catchAll) {
            if (path.starts_with(c.prefix)) refuse("path conflicts with a catch-all route", method, path);
        }
        if (!table.exact.emplace(path, std::move(handle)).second)
            refuse("a handle is already registered", method, path);
        return;
    }
    std::string name = path.substr(star + 1);
    // The path begins with "/", so a "*" is at index 1 or later and `star - 1` stays in range.
    if (path[star - 1] != '/' || name.empty() || name.find_first_of("/*") != std::string::npos) {
        refuse("catch-all routes must end in '/*name'", method, path);
    }
    std::string prefix = path.substr(0, star);
    for (const auto& c : table.catchAll) {
        if (c.prefix == prefix) refuse("a handle is already registered", method, path);
    }
    for (const auto& [p, h] : table.exact) {
        if (p.starts_with(prefix)) refuse("catch-all conflicts with an existing route", method, path);
    }
    table.catchAll.push_back(CatchAll{prefix, name, std::move(handle)});
}

Router::Match Router::lookup(const Table& table, const std::string& path) {
    if (auto it = table.exact.find(path); it != table.exact.end()) return Match{&it->second, {}};
    const CatchAll* best = nullptr;
    for (const auto& c : table.catchAll) {
        if (path.starts_with(c.prefix) && (!best || c.prefix.size() > best->prefix.size())) best = &c;
    }
    if (!best) return {};
    // The parameter keeps the leading "/", as "/static/*file" gives "/a.js" for "/static/a.js".
    return Match{&best->handle, Params({Param{best->name, path.substr(best->prefix.size() - 1)}})};
}

bool Router::trailingSlashFix(const Table& table, const std::string& path) {
    // Toggling "/" would give an empty path, which no route can have.
    if (path == "/") return false;
    return lookup(table, toggleSlash(path)).handle != nullptr;
}

// Returns the route's own spelling for a path that differs in case. A match that also needs its
// slash changed is held back as a fallback, since a closer one may follow: with "/Users/" and
// "/users" registered, "/USERS" meets "/Users/" first but yields "/users".
std::optional<std::string> Router::caseInsensitive(const Table& table, const std::string& path) {
    std::optional<std::string> slashFixed;
    for (const auto& [p, h] : table.exact) {
        if (internal::equalFold(p, path)) return p;
        if (!slashFixed && path != "/" && internal::equalFold(p, toggleSlash(path))) slashFixed = p;
    }
    for (const auto& c : table.catchAll) {
        if (path.size() >= c.prefix.size() && internal::equalFold(path.substr(0, c.prefix.size()), c.prefix)) {
            // Just the prefix is respelled; the rest belongs to the handler and keeps its case, so
            // "/STATIC/App.js" becomes "/static/App.js".
            return c.prefix + path.substr(c.prefix.size());
        }
        if (!slashFixed && internal::equalFold(path + "/", c.prefix)) slashFixed = c.prefix;
    }
    return slashFixed;
}

std::string Router::allowed(const std::string& path, const std::string& method) const {
    std::vector<std::string> methods;
    for (const auto& [m, table] : tables_) {
        // The request's own method has already failed to match, and OPTIONS is added once below,
        // before the sort puts it in its place.
        if (m == method || m == "OPTIONS") continue;
        if (path == "*" || lookup(table, path).handle) methods.push_back(m);
    }
    if (methods.empty()) return {};
    methods.push_back("OPTIONS");
    std::sort(methods.begin(), methods.end());
    std::string out;
    for (const auto& m : methods) out += (out.empty() ? "" : ", ") + m;
    return out;
}

void Router::serve(ResponseWriter& w, Request& r) const {
    const std::string& path = r.path();
    if (auto it = tables_.find(r.method()); it != tables_.end()) {
        const Table& table = it->second;
        Match m = lookup(table, path);
        if (m.handle) {
            (*m.handle)(w, r, m.params);
            return;
        }
        if (r.method() != "CONNECT" && path != "/") {
            // Clients may turn a POST into a GET on 301; 307 makes them repeat the method and
            // body.
            int code = r.method() == "GET" ? 301 : 307;
            std::optional<std::string> fixed;
            // The slash is tried on the path as it came, so a route in the right case wins over
            // one that differs in case.
            if (trailingSlashFix(table, path)) {
                fixed = toggleSlash(path);
            } else {
                fixed = caseInsensitive(table, cleanPath(path));
            }
            if (fixed) {
                // The path was decoded on arrival and must be escaped again; the raw query was
                // not, and is appended unchanged.
                std::string location = escapePath(*fixed);
                if (!r.rawQuery().empty()) location += "?" + r.rawQuery();
                redirect(w, r, location, code);
                return;
            }
        }
    }
    // A registered OPTIONS route has had its turn above, so this answers for paths without one.
    if (r.method() == "OPTIONS") {
        if (std::string allow = allowed(path, "OPTIONS"); !allow.empty()) {
            w.header().set("Allow", allow);
            w.writeHeader(200);
            return;
        }
    } else if (std::string allow = allowed(path, r.method()); !allow.empty()) {
        w.header().set("Allow", allow);
        error(w, "Method Not Allowed", 405);
        return;
    }
    notFound(w);
}

Handler Router::handler() const {
    return [this](ResponseWriter& w, Request& r) { serve(w, r); };
}

}  // namespace platform::http
