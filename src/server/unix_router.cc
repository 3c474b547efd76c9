/*
 * Builds the unix socket's router: two LCD handlers wrapped to close the connection after each
 * reply, then the rows that dhnsRouterInit adds to the same router.
 */
#include "server/unix_router.h"

#include "server/dhns_routes.h"
#include "server/lcd_handlers.h"

namespace server {

platform::http::Router UnixRouterInit(service::ServiceBackend& s) {
    platform::http::Router r;
    r.handle("GET", "/api/lcd/st7789/", wrapConnClose(LcdSt7789Handle(s)));
    r.handle("GET", "/api/lcd/simple/", wrapConnClose(LcdSimpleHandle(s)));
    dhnsRouterInit(r, s);
    return r;
}

platform::http::Handle wrapConnClose(platform::http::Handle handle) {
    return [handle = std::move(handle)](platform::http::ResponseWriter& w, platform::http::Request& r,
                                        const platform::http::Params& params) {
        // Set before the handler runs, since headers must be in place before the reply is sent.
        w.header().set("Connection", "close");
        handle(w, r, params);
    };
}

}  // namespace server
