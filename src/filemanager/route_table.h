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

// Every route, each matched by its exact path and taking any method. The page
// and its assets ("/static/" and "/") come first once the page is served.
std::vector<Route> routeTable(const Options& opts);

// The routes on a mux; a duplicate path throws at start-up.
std::unique_ptr<platform::http::ServeMux> buildMux(const std::vector<Route>& routes);

// basicAuth when both user and pass are set, else the LuCI session gate.
platform::http::Handler withGate(const Options& opts, platform::http::Handler next);

}  // namespace filemanager
