/*
 * Runs the tunnel daemon and its zunmesh settings through shell batches. A stored address is
 * returned as it is; otherwise one is composed and stored before it is returned, so later calls
 * find the same one. The request handlers decode the body, refuse line breaks, and only then quote
 * the value into a uci command.
 */
#include "service/guide/tunnel.h"

#include <algorithm>
#include <cctype>
#include <random>

#include "platform/quote.h"
#include "service/core/request_body.h"
#include "service/guide/guide_values.h"
#include "utils/batch.h"
#include "utils/settings.h"

namespace service {
namespace {

using platform::Error;
using platform::fail;

// Stores the address and commits; the script's standard error and error.
std::pair<std::string, Error> storeAddress(const platform::Context& ctx, const std::string& address) {
    // The address may come straight from a request, so it is quoted to stay one shell word
    // whatever characters it holds.
    auto [out, err, e] = utils::BatchOutErr(
        ctx,
        {utils::kStopOnFailure, "uci set zunmesh.@zunmesh[0].address=" + platform::shellQuote(address),
         "uci commit zunmesh"},
        0);
    return {std::move(err), std::move(e)};
}

// Each thread seeds its own generator once and keeps it, so concurrent calls share no state. Both
// bounds are inclusive: 0 to 99.
int randomBelow100() {
    thread_local std::mt19937 gen{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 99)(gen);
}

// The daemon's answer becomes part of a host name stored in a uci line: anything but letters,
// digits and "-" (a second line, a blank, a quote) leaves the id out, as a missing daemon does.
std::string hostLabel(const std::string& id) {
    // An empty id passes and stays empty. The cast is needed because isalnum is undefined for
    // negative char values.
    bool label = std::all_of(id.begin(), id.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; });
    return label ? id : std::string();
}

}  // namespace

std::string tunnelDeviceId(const platform::Context& ctx) {
    // awk keeps the second blank-separated field of what the daemon prints.
    auto [out, err, e] = utils::BatchOutErr(ctx, {"/usr/sbin/zunmesh -w | awk '{print $2}'"}, 0);
    return e ? std::string() : out;
}

platform::Result<std::string> tunnelAddress(const platform::Context& ctx) {
    auto [stored, err, e] = utils::BatchOutErr(ctx, {"uci get zunmesh.@zunmesh[0].address"}, 0);
    // The output decides, not the error: uci get fails for an option that is not set, which is the
    // normal way into making an address.
    if (!stored.empty()) return stored;
    const auto naming = utils::tunnelNaming();
    // Prefix "p", id "ab12", number 7 and domain "d" give the host "p-ab12-7.d"; without an id it
    // is "p--7.d".
    std::string address = "https://" + naming.prefix + "-" + hostLabel(tunnelDeviceId(ctx)) + "-" +
                          std::to_string(randomBelow100()) + "." + naming.domain + ":443";
    // The number is drawn anew on each pass, so an address that was not stored would differ at the
    // next call; hence a failed store is an error.
    if (Error failed = storeAddress(ctx, address).second) {
        return fail(Error::wrap("设置zunmesh地址失败" + address, failed));
    }
    return address;
}

Error GuidePostZUNMESH(const platform::Context& ctx, platform::io::Reader& body) {
    models::GuideZunmeshRequest req;
    if (Error e = getBody(req, body)) return Error::wrap(kBadRequestBody, e);
    // Shell quoting would carry a line break through unchanged, so it is refused separately.
    if (holdsLineBreak({req.Token})) return Error(kBadRequestBody);
    // The commit comes before the restart so that the service starts with the new token.
    auto [out, err, e] = utils::BatchOutErr(ctx,
                                            {utils::kStopOnFailure, "uci set zunmesh.@zunmesh[0].enabled=1",
                                             "uci set zunmesh.@zunmesh[0].token=" + platform::shellQuote(req.Token),
                                             "uci commit zunmesh", "/etc/init.d/zunmesh restart"},
                                            0);
    if (e) return Error::wrap("zunmesh启动失败" + err, e);
    return {};
}

Error GuidePostZUNMESHAddress(const platform::Context& ctx, platform::io::Reader& body) {
    models::GuideZunmeshAddressRequest req;
    if (Error e = getBody(req, body)) return Error::wrap(kBadRequestBody, e);
    if (holdsLineBreak({req.Address})) return Error(kBadRequestBody);
    auto [err, e] = storeAddress(ctx, req.Address);
    if (e) return Error::wrap("zunmesh地址信息保存失败" + err, e);
    return {};
}

platform::Result<models::GuideZunmeshConfigResponse> GuideGetZunmeshConfig(const platform::Context& ctx) {
    return models::GuideZunmeshConfigResponse{
        .Result = models::GuideZunmeshConfigResponseResult{.DeviceId = tunnelDeviceId(ctx), .NetAddr = "127.0.0.1"}};
}

}  // namespace service
