/*
 * Decodes the body of a hook notice, checks it and turns it into an event. The work itself is left
 * to the controller task, so the reply says that the notice was accepted, not that anything has
 * been set up.
 */
#include "service/dhns/dhns_notices.h"

#include <fmt/format.h>

#include "models/dhns.h"
#include "platform/json/json.h"
#include "service/core/service_backend.h"
#include "service/core/startup.h"

namespace service {

NoticeReply DhnsChange(ServiceBackend& s, platform::io::Reader& body) {
    models::DhnsChangeInfo info;
    platform::json::Decoder decoder(body);
    if (auto err = decoder.decode(info)) return {400, err.message()};
    const auto& params = info.Params;
    // `params` is tested before it is read, and its size before at(), so a short list gives a 400
    // instead of an exception.
    bool ifaceEvent = info.Action == "ifaceEvent" && params && params->size() == 2 &&
                      (params->at(0) == "up" || params->at(0) == "down");
    if (info.Action != "uciChange" && !ifaceEvent) return {400, "error event"};
    s.dhnsEvents.sentIfaceEvent();
    return {200, "OK"};
}

NoticeReply DhcpValid(ServiceBackend& s, platform::io::Reader& body) {
    models::DhcpInfo info;
    platform::json::Decoder decoder(body);
    if (auto err = decoder.decode(info)) return {400, err.message()};
    log().Debugln("got dhcp info=", fmt::format("{{{} {} {} {}}}", info.Ip, info.Gateway, info.Subnet, info.Dns));
    // An empty Dns is let through; the other three fields are required.
    if (info.Ip.empty() || info.Subnet.empty() || info.Gateway.empty()) return {400, "empty ip"};
    s.dhnsEvents.leaseEvent(std::move(info));
    return {200, "Found DHCP Server"};
}

}  // namespace service
