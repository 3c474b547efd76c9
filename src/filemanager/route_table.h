// The HTTP routes of the file manager, in registration order, behind the gate.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "filemanager/options.h"
#include "platform/http/serve_mux.h"

namespace filemanager {

struct Route {
    std::string path;
    platform::http::Handler handler;
};

// Every route, taking any method: "/static/" takes its subtree, "/" every path
// no other route takes, the others their exact path.
std::vector<Route> routeTable(const Options& opts);

// The routes on a mux; a duplicate path throws at start-up.
std::unique_ptr<platform::http::ServeMux> buildMux(const std::vector<Route>& routes);

// basicAuth when both user and pass are set, else the LuCI session gate.
platform::http::Handler withGate(const Options& opts, platform::http::Handler next);

}  // namespace filemanager
