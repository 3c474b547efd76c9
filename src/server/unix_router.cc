#include "server/unix_router.h"

#include "server/dhns_routes.h"

namespace server {

platform::http::Router UnixRouterInit(service::ServiceBackend& s) {
    platform::http::Router r;
    // The front-panel display routes GET /api/lcd/st7789/ and GET /api/lcd/simple/ (each
    // wrapped in wrapConnClose, in that order) join here with their operations.
    dhnsRouterInit(r, s);
    return r;
}

platform::http::Handle wrapConnClose(platform::http::Handle handle) {
    return [handle = std::move(handle)](platform::http::ResponseWriter& w, platform::http::Request& r,
                                        const platform::http::Params& params) {
        w.header().set("Connection", "close");
        handle(w, r, params);
    };
}

}  // namespace server
