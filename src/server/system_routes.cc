/*
 * Registers the system rows in three functions, so that the caller can place each run separately
 * in the table. Most rows use the recordOp and successOp adapters. Lambdas serve those that need a
 * request header, the backend or a reply of their own shape, and they return an empty Error once
 * the reply is written.
 */
#include "server/system_routes.h"

#include "service/system/system_cpu.h"
#include "service/system/system_memory.h"
#include "service/system/system_modules.h"
#include "service/system/system_password.h"
#include "service/system/system_power.h"
#include "service/system/system_session.h"
#include "service/system/system_status.h"
#include "service/system/system_time.h"
#include "service/system/system_update.h"
#include "service/system/system_version.h"

namespace server {
namespace {

using platform::Context;
using platform::Error;
using platform::http::Params;
using platform::http::Request;
using platform::http::ResponseWriter;

// A refused password is a normal reply with a null code, not an error envelope.
Error replyPassword(const platform::Result<bool>& accepted, ResponseWriter& w) {
    // A failure to carry out the change goes back to the caller as an error; only a completed call
    // that answered false reaches the refusal below.
    if (!accepted) return accepted.error();
    if (*accepted) return replySuccess({}, w);
    // The refusal is sent with HTTP status 200, so clients must look at the body to tell it from
    // success.
    RespJson(200,
             SDKNormalResponse{.Error = service::kSetPasswordRefusedError, .Scope = service::kSetPasswordRefusedScope},
             w);
    return {};
}

}  // namespace

void systemRoutes(Registrar& r) {
    using namespace service;
    // The lambdas below capture the backend itself, not this local name, and run after the
    // function has returned, so the backend must outlive the routes.
    auto& s = r.backend();
    r.addWithTwin("GET", "system/version/", recordOp<SystemVersion>());
    r.add("GET", "system/check-update/", recordOp<SystemCheckUpdate>());
    r.add("POST", "system/auto-check-update/", successOp<SystemAutoCheckUpdate>());
    r.add("POST", "system/setPassword/", [](const Context& ctx, ResponseWriter& w, Request& req, const Params&) {
        return replyPassword(SystemSetPassword(ctx, req.body()), w);
    });
    // The session is found from the request's Cookie values, which this row passes on itself.
    r.add("GET", "system/getToken/", [](const Context& ctx, ResponseWriter& w, Request& req, const Params&) {
        return reply(SystemGetSession(ctx, req.header().values("Cookie")), w);
    });
    r.add("GET", "system/time/", recordOp<SystemTime>());
    r.add("GET", "system/cpu/status/", recordOp<SystemCpuStatus>());
    // The backend's answer has no error branch here: it is written as it comes, with status 200.
    r.add("GET", "system/cpu/temperature/", [&s](const Context& ctx, ResponseWriter& w, Request&, const Params&) {
        RespJson(200, s.GetSystemCpuTemperature(ctx), w);
        return Error();
    });
    r.add("GET", "system/memery/status/", recordOp<SystemMemeryStatus>());
    r.add("GET", "system/status/", [&s](const Context& ctx, ResponseWriter& w, Request&, const Params&) {
        return reply(GetSystemStatus(ctx, s), w);
    });
}

void systemPowerRoutes(Registrar& r) {
    r.add("POST", "system/reboot/", successOp<service::SystemReboot>());
    r.add("POST", "system/poweroff/", successOp<service::SystemPowerOff>());
}

void systemModuleRoutes(Registrar& r) {
    // Needs neither the context nor the request, and has no failure to report.
    r.add("GET", "system/module-settings/", [](const Context&, ResponseWriter& w, Request&, const Params&) {
        RespJson(200, service::SystemModuleSettingsGet(), w);
        return Error();
    });
    r.add("POST", "system/module-settings/", successOp<service::SystemModuleSettingsPost>());
}

}  // namespace server
