/*
 * Registers two runs of guide rows, most of them through the shared templates, which leave an
 * operation's error to the login gate. The ddns write has its own handler because it has three
 * outcomes and needs more than the body.
 */
#include "server/guide_service_routes.h"

#include "service/guide/ddns.h"
#include "service/guide/soft_source.h"
#include "service/guide/tunnel.h"

namespace server {

void guideSoftSourceRoutes(Registrar& r) {
    using namespace service;
    r.add("GET", "guide/soft-source/", recordOp<GuideGetSoftSource>());
    r.add("POST", "guide/soft-source/", recordOp<GuidePostSoftSource>());
    r.add("GET", "guide/soft-source/list/", recordOp<GetGuideSoftSourceList>());
}

void guideDdnsRoutes(Registrar& r) {
    using namespace service;
    r.addWithTwin("GET", "guide/ddns/", recordOp<GuideGetDdns>());
    // Staged changes in the page's session are refused with a normal reply, not an error.
    r.addWithTwin("POST", "guide/ddns/",
                  [](const platform::Context& ctx, platform::http::ResponseWriter& w, platform::http::Request& req,
                     const platform::http::Params&) {
                      // The operation also takes the Cookie values, which call<Op> cannot pass. An
                      // error goes back unwritten, true means done, and false means refused.
                      auto done = GuidePostDDNS(ctx, req.header().values("Cookie"), req.body());
                      if (!done) return done.error();
                      if (*done) return replySuccess({}, w);
                      RespJson(200, SDKNormalResponse{.Error = kDdnsStagedError, .Scope = kDdnsStagedScope}, w);
                      // The refusal is already written, so the error must be empty: the gate would
                      // add a second envelope after it.
                      return platform::Error();
                  });
    r.add("POST", "guide/zunmesh/", successOp<GuidePostZUNMESH>());
    r.add("POST", "guide/zunmesh/address/", successOp<GuidePostZUNMESHAddress>());
    r.add("GET", "guide/zunmesh/config/", recordOp<GuideGetZunmeshConfig>());
}

}  // namespace server
