/*
 * Registers the guide's setup rows and adds two reply forms that the shared templates lack.
 * nullSuccessOp answers a successful write with a null code, and replyClientMode turns a refused
 * client-mode change into a normal 200 reply with an error text and code. The other rows use
 * recordOp or successOp.
 */
#include "server/guide_routes.h"

#include "service/guide/guide_client_mode.h"
#include "service/guide/guide_dns.h"
#include "service/guide/guide_gateway_router.h"
#include "service/guide/guide_lan.h"
#include "service/guide/guide_pppoe.h"
#include "service/guide/guide_setup_state.h"

namespace server {
namespace {

using platform::Error;
namespace http = platform::http;

// A write whose success carries no code: {"success":null}.
template <auto Op>
backendFunc nullSuccessOp() {
    return [](const platform::Context& ctx, http::ResponseWriter& w, http::Request& r, const http::Params&) {
        // decltype does not run the operation, so it is called once, in the branch taken. An
        // operation returning void has no error to report and goes straight to the reply.
        if constexpr (std::is_void_v<decltype(call<Op>(ctx, r))>) {
            call<Op>(ctx, r);
        } else {
            if (Error e = call<Op>(ctx, r)) return e;
        }
        // Success stays unset, and its field has no omitempty, so it is written as null.
        RespJson(200, SDKNormalResponse{}, w);
        return Error();
    };
}

Error replyClientMode(const platform::Result<bool>& applied, http::ResponseWriter& w) {
    if (!applied) return applied.error();
    // False is no error: the reply below is a 200 whose code, unlike a refused password's, is set.
    if (*applied) return replySuccess({}, w);
    RespJson(200, SDKNormalResponse{.Error = service::kStaticWanNeedsDns, .Success = service::kCodeStaticWanNeedsDns},
             w);
    return {};
}

}  // namespace

void guideRoutes(Registrar& r) {
    using namespace service;
    r.add("GET", "guide/dns-config/", recordOp<GuideGetDnsConfig>());
    r.add("POST", "guide/dns-config/", recordOp<GuidePostDnsConfig>());
    r.add("GET", "guide/client-mode/", recordOp<GuideGetDhcpClient>());
    r.add("POST", "guide/client-mode/",
          [](const platform::Context& ctx, http::ResponseWriter& w, http::Request& req, const http::Params&) {
              return replyClientMode(GuidePostDhcpClient(ctx, req.body()), w);
          });
    r.add("POST", "guide/gateway-router/", successOp<GuidePostGatewayRouter>());
    r.add("GET", "guide/need/setup/", recordOp<GuideNeedSetup>());
    r.add("POST", "guide/finish/setup/", nullSuccessOp<GuideFinishSetup>());
    r.add("GET", "guide/pppoe/", recordOp<GuideGetPPPOE>());
    r.add("POST", "guide/pppoe/", nullSuccessOp<GuidePostPPPOE>());
    r.add("POST", "guide/lan/", successOp<GuidePostLanSetting>());
    r.add("GET", "guide/lan/", recordOp<GuideGetLanSetting>());
}

}  // namespace server
