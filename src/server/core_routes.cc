/*
 * Builds the table of core API routes and turns each operation's outcome into one HTTP reply.
 * coreRoutesInit makes a Registrar, which prefixes the path, wraps the handler in the login gate
 * and hands it to the router. On a request, recordOp or successOp calls its operation through
 * call() and passes the result to reply() or replySuccess(), which write a 200 or return the error
 * for the gate to answer. Rows that need the backend, request headers or a reply of their own use
 * a lambda instead.
 */
#include "server/core_routes.h"

#include <string>
#include <type_traits>

#include "server/envelope.h"
#include "server/login_gate.h"
#include "server/reply.h"
#include "server/router_init.h"
#include "service/app.h"
#include "service/network_devices.h"
#include "service/network_interface_config.h"
#include "service/network_interfaces.h"
#include "service/network_public.h"
#include "service/statistics.h"
#include "service/network_status.h"
#include "service/own_config.h"
#include "service/system_cpu.h"
#include "service/system_memory.h"
#include "service/system_modules.h"
#include "service/system_password.h"
#include "service/system_power.h"
#include "service/system_session.h"
#include "service/system_status.h"
#include "service/system_time.h"
#include "service/system_update.h"
#include "service/system_version.h"

namespace server {
namespace {

using platform::Context;
using platform::Error;
using platform::http::Params;
using platform::http::Request;
using platform::http::ResponseWriter;

// The record the operation built, envelope included; or its error for the gate to answer.
template <class R>
Error reply(const platform::Result<R>& result, ResponseWriter& w) {
    // Must come before any write: the gate answers a returned error, and a handler that has
    // written must return nil.
    if (!result) return result.error();
    RespJson(200, *result, w);
    return {};
}

// The plain success of a write: {"success":0}.
Error replySuccess(const Error& err, ResponseWriter& w) {
    if (err) return err;
    // Success is set explicitly, since an unset one would be written as null.
    RespJson(200, SDKNormalResponse{.Success = 0}, w);
    return {};
}

// A refused password is a normal reply with a null code, not an error envelope.
Error replyPassword(const platform::Result<bool>& accepted, ResponseWriter& w) {
    // There are three outcomes: an error goes to the gate, true gives {"success":0}, and false
    // gives a 200 with error and scope, where the unset Success is written as null.
    if (!accepted) return accepted.error();
    if (*accepted) return replySuccess({}, w);
    RespJson(200,
             SDKNormalResponse{.Error = service::kSetPasswordRefusedError, .Scope = service::kSetPasswordRefusedScope},
             w);
    return {};
}

// The operation with the context, and with the request's body when it reads one.
template <auto Op>
auto call(const Context& ctx, Request& r) {
    // Chosen at compile time by the operation's signature: one callable with the context alone is
    // not given the body, which then stays unread here; the others must take the context and the
    // body.
    if constexpr (std::is_invocable_v<decltype(Op), const Context&>)
        return Op(ctx);
    else
        return Op(ctx, r.body());
}

// The handler template for an operation that builds its reply record.
template <auto Op>
backendFunc recordOp() {
    // Op is a template argument, so the lambda captures nothing and has no lifetime to look after.
    return [](const Context& ctx, ResponseWriter& w, Request& r, const Params&) { return reply(call<Op>(ctx, r), w); };
}

// The handler template for an operation that only succeeds or fails.
template <auto Op>
backendFunc successOp() {
    return [](const Context& ctx, ResponseWriter& w, Request& r, const Params&) {
        return replySuccess(call<Op>(ctx, r), w);
    };
}

// Applies the prefix and the gate in one place, so a route added through it cannot miss either. It
// holds references and exists just while the table is built.
class Registrar {
public:
    Registrar(platform::http::Router& r, SessionCheck& check) : r_(r), check_(check) {}

    void add(const char* method, const std::string& path, backendFunc handler) {
        r_.handle(method, kApiPrefix + path, wrapNeedLogin(check_, std::move(handler)));
    }
    // The same gated handle under the path and under "u/" + path.
    void addWithTwin(const char* method, const std::string& path, backendFunc handler) {
        // Wrapped once and registered twice, so it must not be moved into the first call:
        // "system/version/" answers there and under "u/system/version/", both after the prefix.
        auto handle = wrapNeedLogin(check_, std::move(handler));
        r_.handle(method, kApiPrefix + path, handle);
        r_.handle(method, std::string(kApiPrefix) + "u/" + path, handle);
    }

private:
    platform::http::Router& r_;
    SessionCheck& check_;
};

}  // namespace

void coreRoutesInit(platform::http::Router& router, service::ServiceBackend& s, SessionCheck& check) {
    using namespace service;
    Registrar r(router, check);
    // s.st is dereferenced when a request comes, not here, so it must be set by then.
    r.addWithTwin("GET", "network/statistics/", [&s](const Context& ctx, ResponseWriter& w, Request&, const Params&) {
        return reply(NetworkStatistic(ctx, *s.st), w);
    });
    r.addWithTwin("GET", "network/status/", [&s](const Context& ctx, ResponseWriter& w, Request&, const Params&) {
        return reply(NetworkStatus(ctx, &s.netChecker, false), w);
    });
    // The same operation as network/status/, but with true as its last argument.
    r.add("POST", "network/setup/finish/", [&s](const Context& ctx, ResponseWriter& w, Request&, const Params&) {
        return reply(NetworkStatus(ctx, &s.netChecker, true), w);
    });
    r.add("GET", "network/device/list/", recordOp<NetworkDeviceList>());
    r.add("POST", "network/mirrowa/enable", recordOp<NetworkMirrowaEnable>());

    r.addWithTwin("GET", "system/version/", recordOp<SystemVersion>());
    r.add("GET", "system/check-update/", recordOp<SystemCheckUpdate>());
    r.add("POST", "system/auto-check-update/", successOp<SystemAutoCheckUpdate>());
    // Handled by a lambda because the result has three outcomes, which neither template can
    // express.
    r.add("POST", "system/setPassword/", [](const Context& ctx, ResponseWriter& w, Request& req, const Params&) {
        return replyPassword(SystemSetPassword(ctx, req.body()), w);
    });
    // The operation reads the Cookie headers, which call() cannot pass on.
    r.add("GET", "system/getToken/", [](const Context& ctx, ResponseWriter& w, Request& req, const Params&) {
        return reply(SystemGetSession(ctx, req.header().values("Cookie")), w);
    });
    r.add("GET", "system/time/", recordOp<SystemTime>());
    r.add("GET", "system/cpu/status/", recordOp<SystemCpuStatus>());
    r.add("GET", "system/cpu/temperature/", [&s](const Context& ctx, ResponseWriter& w, Request&, const Params&) {
        // Yields a plain record, not a Result, so this route has no error to return.
        RespJson(200, s.GetSystemCpuTemperature(ctx), w);
        return Error();
    });
    r.add("GET", "system/memery/status/", recordOp<SystemMemeryStatus>());
    r.add("GET", "system/status/", [&s](const Context& ctx, ResponseWriter& w, Request&, const Params&) {
        return reply(GetSystemStatus(ctx, s), w);
    });

    r.add("POST", "app/check/", recordOp<AppCheck>());
    r.add("POST", "app/install/", [&s](const Context&, ResponseWriter& w, Request& req, const Params&) {
        if (Error err = AppInstall(s.appInstaller, req.body())) return err;
        RespJson(200, SDKNormalResponse{.Detail = kAppInstallingDetail, .Success = 0}, w);
        return Error();
    });
    // Never an error envelope: a list that cannot be read is [].
    r.add("GET", "app/install-list/", [](const Context&, ResponseWriter& w, Request&, const Params&) {
        RespJson(200, AppInstalledList(), w);
        return Error();
    });

    // The reply is written after the operation returns, so both must come back before the machine
    // stops if the caller is to see it.
    r.add("POST", "system/reboot/", successOp<SystemReboot>());
    r.add("POST", "system/poweroff/", successOp<SystemPowerOff>());

    r.add("GET", "network/interface/status/", recordOp<NetworkInterfaceStatus>());
    r.add("POST", "network/checkPublicNet/", recordOp<NetworkCheckPublicNet>());
    r.add("GET", "network/port/list/", recordOp<NetworkPortList>());

    r.addWithTwin("POST", "tarnvale/get/", recordOp<TarnvaleGetConfig>());
    r.addWithTwin("POST", "tarnvale/set/", successOp<TarnvaleSetConfig>());
    r.add("POST", "tarnvale/delete/", successOp<TarnvaleDeleteConfig>());

    r.add("GET", "network/interface/config/", recordOp<NetworkInterfaceGetConfig>());
    r.add("POST", "network/interface/config/", successOp<NetworkInterfacePostConfig>());

    r.add("GET", "system/module-settings/", [](const Context&, ResponseWriter& w, Request&, const Params&) {
        RespJson(200, SystemModuleSettingsGet(), w);
        return Error();
    });
    r.add("POST", "system/module-settings/", successOp<SystemModuleSettingsPost>());
}

}  // namespace server
