/*
 * Registers the app operations with the registrar passed in; the install handler keeps a reference
 * to that registrar's backend, which must therefore outlive the route.
 */
#include "server/app_routes.h"

#include "service/apps/app.h"

namespace server {

using platform::Context;
using platform::Error;
using platform::http::Params;
using platform::http::Request;
using platform::http::ResponseWriter;

void appRoutes(Registrar& r) {
    using namespace service;
    auto& s = r.backend();
    r.add("POST", "app/check/", recordOp<AppCheck>());
    r.add("POST", "app/install/", [&s](const Context&, ResponseWriter& w, Request& req, const Params&) {
        // An error goes back before anything is written, because a handler either replies or
        // returns an error, never both.
        if (Error err = AppInstall(s.appInstaller, req.body())) return err;
        RespJson(200, SDKNormalResponse{.Detail = kAppInstallingDetail, .Success = 0}, w);
        return Error();
    });
    // Never an error envelope: a list that cannot be read is [].
    r.add("GET", "app/install-list/", [](const Context&, ResponseWriter& w, Request&, const Params&) {
        RespJson(200, AppInstalledList(), w);
        return Error();
    });
}

}  // namespace server
