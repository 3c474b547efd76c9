/*
 * Writes and reads the dynamic DNS sections. GuidePostDDNS decodes the request, stops if the
 * session has staged edits, picks the outbound interface and provider, and then runs one uci
 * script followed by the updater's start. Its checks come before that script, so a request they
 * refuse changes no configuration. GuideGetDdns joins the updater's reported state with the stored
 * lookup hosts and adds the tunnel address.
 */
#include "service/guide/ddns.h"

#include <chrono>
#include <thread>

#include "platform/cookie.h"
#include "platform/json/record.h"
#include "platform/quote.h"
#include "service/apps/app.h"
#include "service/core/request_body.h"
#include "service/core/route_interfaces.h"
#include "service/core/ubus.h"
#include "service/guide/guide_addresses.h"
#include "service/guide/guide_values.h"
#include "service/guide/tunnel.h"
#include "service/network/public_address.h"
#include "uci/tree.h"
#include "utils/batch.h"
#include "utils/settings.h"
#include "utils/trim.h"

namespace service {
namespace {

struct uciChangesMessage {
    std::string Config;
    std::string UbusRpcSession;
};

}  // namespace
}  // namespace service

template <>
constexpr auto platform::json::fields<service::uciChangesMessage>() {
    using R = service::uciChangesMessage;
    return std::tuple{json::field("config", &R::Config), json::field("ubus_rpc_session", &R::UbusRpcSession)};
}

namespace service {
namespace {

using platform::Error;
using platform::fail;

// The order matters: index 0 is the IPv4 section and index 1 the IPv6 one, both when writing and
// when reading.
constexpr const char* kSections[] = {"myddns_ipv4", "myddns_ipv6"};

// Whether the session has staged ddns changes; the query's failure fails.
platform::Result<bool> sessionHasDdnsChanges(const platform::Context& ctx, const std::string& sid) {
    auto answer = UbusCall(ctx, "uci", "changes", uciChangesMessage{.Config = "ddns", .UbusRpcSession = sid});
    if (!answer) return fail(Error::wrap("获取ddns编辑状态失败", answer.error()));
    const auto* root = answer->if_object();
    const auto* changes = root ? root->if_contains("changes") : nullptr;
    // Only a filled array counts as staged; an answer without "changes", or with another shape
    // there, reads as none.
    return changes && changes->is_array() && !changes->get_array().empty();
}

// What one address family writes.
struct Family {
    // The values that differ between IPv4 and IPv6, so that ddnsScript needs no branch on the
    // version. `iface` points into the DefaultInterfaces given to family(), which must outlive
    // this struct; GuidePostDDNS keeps it in `found` until the script is built.
    const char* section;
    const char* useIpv6;
    const DefaultInterface* iface;
    // Whether the interface itself carries a public address, which decides the address source in
    // ddnsScript.
    bool isPublic;
    std::string echoUrl;
};

platform::Result<Family> family(const std::string& version, const DefaultInterfaces& found) {
    const auto urls = utils::ddnsEchoUrls();
    // The version must match exactly: "IPv4" is refused, as is an empty text.
    if (version == "ipv4") {
        return Family{kSections[0], "0", &found.ipv4, IsPublicIPV4(found.ipv4.ip), urls.ipv4};
    }
    if (version == "ipv6") {
        return Family{kSections[1], "1", &found.ipv6, IsPublicIPV6(found.ipv6.ip), urls.ipv6};
    }
    return fail("IPVersion参数错误" + version);
}

platform::Result<std::string> providerId(const std::string& word) {
    const auto ids = utils::ddnsProviders();
    if (word == "ali") return ids.ali;
    if (word == "oray") return ids.oray;
    if (word == "dnspod") return ids.dnspod;
    return fail("serviceName参数错误" + word);
}

// Every value is one quoted word: the interface name comes from ubus and the
// echo address and provider id from settings, none of them from this program.
std::vector<std::string> ddnsScript(const Family& f, const std::string& provider, const models::GuideDdnsRequest& req) {
    const std::string s = std::string("uci set ddns.") + f.section;
    const std::string ifname = platform::shellQuote(f.iface->interfaceName);
    // Stopping on failure keeps a failed `uci set` from reaching the commit at the end of the
    // script.
    std::vector<std::string> lines = {
        utils::kStopOnFailure,
        s + "=service",
        s + ".enabled='1'",
        s + ".use_ipv6=" + platform::shellQuote(f.useIpv6),
        s + ".service_name=" + platform::shellQuote(provider),
        s + ".lookup_host=" + platform::shellQuote(req.Domain),
        s + ".domain=" + platform::shellQuote(req.Domain),
        s + ".username=" + platform::shellQuote(req.UserName),
        s + ".password=" + platform::shellQuote(req.Password),
    };
    // With a public address on the interface the updater can read it there. Otherwise the
    // interface holds an address that outside hosts cannot reach, so the updater asks the echo
    // address which one the outside sees.
    if (f.isPublic) {
        lines.insert(lines.end(), {s + ".ip_source=network", s + ".ip_network=" + ifname});
    } else {
        // Deletes an ip_network left by an earlier write that used the network source. Failure is
        // tolerated for that one line only; stopping is switched on again so the remaining
        // settings still guard the commit.
        lines.insert(lines.end(), {s + ".ip_source=web", s + ".ip_url=" + platform::shellQuote(f.echoUrl),
                                   // The address source of the other kind may be absent.
                                   utils::kGoOnFailure, std::string("uci del ddns.") + f.section + ".ip_network",
                                   utils::kStopOnFailure});
    }
    lines.insert(lines.end(), {s + ".interface=" + ifname, s + ".use_syslog=2", s + ".check_unit=minutes",
                               s + ".force_unit=minutes", s + ".retry_unit=seconds", "uci commit ddns"});
    return lines;
}

// A section's domain field: the updater's state when it is stopped or disabled, else the
// section's lookup host.
std::string sectionDomain(const platform::json::Value* status, const char* section) {
    // Each lookup gives null when the reply lacks that level, so a missing section, or a
    // next_update with some other text, falls through to the stored lookup host.
    const auto* services = status ? status->if_object() : nullptr;
    const auto* entry = services ? services->if_contains(section) : nullptr;
    const auto* fields = entry ? entry->if_object() : nullptr;
    const auto* next = fields ? fields->if_contains("next_update") : nullptr;
    if (next && next->is_string() && (next->get_string() == "Stopped" || next->get_string() == "Disabled")) {
        return std::string(next->get_string());
    }
    return uci::GetLast("ddns", section, "lookup_host").value_or("");
}

}  // namespace

platform::Result<bool> GuidePostDDNS(const platform::Context& ctx, const std::vector<std::string>& cookieHeaders,
                                     platform::io::Reader& body) {
    models::GuideDdnsRequest req;
    if (Error e = getBody(req, body)) return fail(Error::wrap(kBadRequestBody, e));
    // Trimming comes before the line-break check: a pasted "abc\n" is accepted as "abc", while a
    // break inside the text is still refused.
    req.UserName = std::string(utils::trimSpace(req.UserName));
    req.Password = std::string(utils::trimSpace(req.Password));
    if (holdsLineBreak({req.Domain, req.UserName, req.Password})) return fail(kBadRequestBody);
    // A request without the cookie has no session to ask about and goes straight on to the write.
    if (auto sid = platform::cookieValue(cookieHeaders, "sysauth")) {
        auto staged = sessionHasDdnsChanges(ctx, *sid);
        if (!staged) return fail(staged.error());
        if (*staged) return false;
    }
    auto found = outboundInterfaces(ctx);
    if (!found) return fail(found.error());
    auto f = family(req.IpVersion, *found);
    if (!f) return fail(f.error());
    auto provider = providerId(req.ServiceName);
    if (!provider) return fail(provider.error());
    // The last check before the write; both the ip_network and the interface option take this
    // name.
    if (Error e = checkInterfaceName(f->iface->interfaceName)) return fail(e);
    if (Error e = utils::BatchRun(ctx, ddnsScript(*f, *provider, req), 0)) {
        return fail(Error::wrap("修改ddns配置失败", e));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The updater's own start; the page reads its state later.
    (void)utils::BatchRun(ctx, {std::string("/usr/lib/ddns/dynamic_dns_lucihelper.sh -S ") + f->section + " -- start"},
                          0);
    // True means the settings were committed. It does not say that the updater started, since that
    // result is dropped.
    return true;
}

platform::Result<models::GuideDdnsResponse> GuideGetDdns(const platform::Context& ctx) {
    models::GuideDdnsResponseResult result;
    // A failed status query leaves both domains unset and the reply still succeeds, whereas a
    // tunnel address that cannot be had fails the whole reply.
    if (auto status = UbusCall(ctx, "luci.ddns", "get_services_status")) {
        (void)uci::LoadConfig("ddns", true);
        result.Ipv4Domain = sectionDomain(&*status, kSections[0]);
        result.Ipv6Domain = sectionDomain(&*status, kSections[1]);
    }
    if (CheckAppIsInstalled("zunmesh")) {
        auto address = tunnelAddress(ctx);
        if (!address) return fail(address.error());
        result.ZunmeshDomain = std::move(*address);
    }
    return models::GuideDdnsResponse{.Result = std::move(result)};
}

}  // namespace service
