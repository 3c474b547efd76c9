// The request router of the back end: routes per method on exact paths (and a final "/*name"
// that takes a whole subtree), with redirects for a wrong trailing slash or a mis-cased or
// unclean path (301 for GET, 307 otherwise), automatic OPTIONS answers and 405 with Allow.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/response_writer.h"

namespace platform::http {

struct Param {
    std::string key;
    std::string value;
};

class Params {
public:
    Params() = default;
    explicit Params(std::vector<Param> list) : list_(std::move(list)) {}
    // The value of the named parameter, or "".
    std::string byName(std::string_view name) const;
    const std::vector<Param>& list() const { return list_; }

private:
    std::vector<Param> list_;
};

using Handle = std::function<void(ResponseWriter&, Request&, const Params&)>;

class Router {
public:
    // Registers `handle`; a bad, empty or clashing registration throws std::invalid_argument,
    // so a wrong route table fails at start-up.
    void handle(const std::string& method, const std::string& path, Handle handle);

    void serve(ResponseWriter& w, Request& r) const;
    // The router as a server handler; the router must outlive it.
    Handler handler() const;

private:
    struct CatchAll {
        std::string prefix;  // up to and with the "/" before "*"
        std::string name;
        Handle handle;
    };
    struct Table {
        std::map<std::string, Handle> exact;
        std::vector<CatchAll> catchAll;
    };
    struct Match {
        const Handle* handle = nullptr;
        Params params;
    };

    static Match lookup(const Table& table, const std::string& path);
    // Whether the path with its trailing "/" toggled has a route.
    static bool trailingSlashFix(const Table& table, const std::string& path);
    static std::optional<std::string> caseInsensitive(const Table& table, const std::string& path);
    // "GET, OPTIONS" for a path that other methods serve; "" when none does.
    std::string allowed(const std::string& path, const std::string& method) const;

    std::map<std::string, Table> tables_;
};

}  // namespace platform::http
