/*
 * Builds both display handlers from one template, so they differ only in the operation they run.
 * They are router handles, not backendFuncs behind the gate, so an error is answered here instead
 * of being returned.
 */
#include "server/lcd_handlers.h"

#include "server/reply.h"
#include "service/display/lcd_status.h"

namespace server {
namespace {

// The operation's record, or its error as the envelope; both under status 200.
template <auto Op>
platform::http::Handle lcdHandle(service::ServiceBackend& s) {
    // Holds a reference, so the service object must outlive the handle.
    return [&s](platform::http::ResponseWriter& w, platform::http::Request& r, const platform::http::Params&) {
        auto result = Op(r.context(), s, service::lcdWantsDisks(r.query().get("disk")));
        if (result) {
            RespJson(200, *result, w);
        } else {
            RespError(result.error(), w);
        }
    };
}

}  // namespace

platform::http::Handle LcdSimpleHandle(service::ServiceBackend& s) { return lcdHandle<service::LcdSimple>(s); }
platform::http::Handle LcdSt7789Handle(service::ServiceBackend& s) { return lcdHandle<service::LcdSt7789>(s); }

}  // namespace server
