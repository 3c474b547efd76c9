/*
 * Tells whether the router's outbound address of a requested family is public, and gets mirrowa
 * running. The check takes the family from the request body and the address from
 * outboundInterfaces, then leaves the verdict to IsPublicIPV4 or IsPublicIPV6. The start changes
 * the configuration only when the app is not running yet.
 */
#include "service/network/network_public.h"

#include "service/apps/app.h"
#include "service/core/request_body.h"
#include "service/core/route_interfaces.h"
#include "service/network/public_address.h"
#include "utils/batch.h"

namespace service {

platform::Result<models::NetworkCheckPublicNetResponse> NetworkCheckPublicNet(const platform::Context& ctx,
                                                                              platform::io::Reader& body) {
    models::NetworkCheckPublicNetRequest req;
    if (platform::Error e = getBody(req, body)) return platform::fail(platform::Error::wrap("请求解析失败", e));
    auto found = outboundInterfaces(ctx);
    if (!found) return platform::fail(found.error());
    models::NetworkCheckPublicNetResponseResult result;
    if (req.IpVersion == "ipv4") {
        if (found->ipv4.ip.empty()) return platform::fail("没有获取到ipv4信息");
        if (IsPublicIPV4(found->ipv4.ip)) result.Address = found->ipv4.ip;
    } else if (req.IpVersion == "ipv6") {
        if (found->ipv6.ip.empty()) return platform::fail("没有获取到ipv6信息");
        if (IsPublicIPV6(found->ipv6.ip)) result.Address = found->ipv6.ip;
    } else {
        // The match is exact, so "IPv4" in capitals is refused as well.
        return platform::fail("IPVersion参数错误" + req.IpVersion);
    }
    return models::NetworkCheckPublicNetResponse{.Result = std::move(result)};
}

platform::Result<models::NetworkMirrowaEnableResponse> NetworkMirrowaEnable(const platform::Context& ctx) {
    if (!CheckAppIsRunning(ctx, "mirrowa")) {
        // The commit comes before the restart, so the setting is stored by then and outlasts a
        // reboot.
        platform::Error e = utils::BatchRun(
            ctx, {"uci set mirrowa.@mirrowa[0].enabled=1", "uci commit mirrowa", "/etc/init.d/mirrowa restart"}, 0);
        if (e) return platform::fail(platform::Error::wrap("mirrowa 启动失败", e));
    }
    return models::NetworkMirrowaEnableResponse{.Result = models::NetworkMirrowaEnableResponseResult{"3300"}};
}

}  // namespace service
