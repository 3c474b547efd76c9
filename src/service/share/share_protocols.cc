/*
 * Reads and writes the WebDAV port in corvisk and the global Samba options in samba4. The readers
 * reload the package from disk and fail if that fails. The writers go through shareWrite, which
 * hands their lambda the decoded request once the turn is theirs and the package is fresh. Each
 * lambda checks the values before it builds its uci lines, so a refused request changes nothing.
 */
#include "service/share/share_protocols.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "platform/strings.h"
#include "service/share/corvisk_config.h"
#include "service/share/share_checks.h"
#include "service/share/share_write_turn.h"
#include "uci/tree.h"
#include "utils/uci_batch.h"

namespace service {
namespace {

using platform::Error;

constexpr const char* kSamba = "@samba[0]";

// On only for exactly "1": an option that is absent or holds "yes" reads as off, which fits the
// update's way of deleting switches that are off.
bool sambaSwitch(const char* option) { return uci::GetLast("samba4", kSamba, option) == "1"; }

}  // namespace

platform::Result<models::ShareProtocolWebdavResponse> ShareWebdavConfig(const platform::Context&) {
    if (Error e = uci::LoadConfig("corvisk", true)) return platform::fail(e);
    models::ShareProtocolWebdavConfig r;
    // An unset port is no error, but a saved one that does not parse fails the whole query.
    if (auto port = uci::GetLast("corvisk", "@global[0]", "webdav_port")) {
        auto parsed = platform::parseInt(*port);
        if (!parsed) return platform::fail(parsed.error());
        r.Port = *parsed;
    }
    return models::ShareProtocolWebdavResponse{.Result = r};
}

Error ShareWebdavConfigUpdate(const platform::Context& ctx, platform::io::Reader& body) {
    return shareWrite<models::ShareProtocolWebdavConfig>(ctx, body, "corvisk", [&](const auto& req) -> Error {
        if (req.Port == 0) return Error("invalid port");
        return runCorviskBatch(ctx, {fmt::format("set corvisk.@global[0].webdav_port={}", req.Port), "commit corvisk"});
    });
}

platform::Result<models::ShareProtocolSambaResponse> ShareSambaConfig(const platform::Context&) {
    if (Error e = uci::LoadConfig("samba4", true)) return platform::fail(e);
    return models::ShareProtocolSambaResponse{
        .Result =
            models::ShareProtocolSambaConfig{.AllowLegacy = sambaSwitch("allow_legacy_protocols"),
                                             .Description = uci::GetLast("samba4", kSamba, "description").value_or(""),
                                             .DisableNetbios = sambaSwitch("disable_netbios"),
                                             .EnableMacosCompatible = sambaSwitch("macos"),
                                             .Workgroup = uci::GetLast("samba4", kSamba, "workgroup").value_or("")}};
}

Error ShareSambaConfigUpdate(const platform::Context& ctx, platform::io::Reader& body) {
    return shareWrite<models::ShareProtocolSambaConfig>(ctx, body, "samba4", [&](const auto& req) -> Error {
        if (req.Workgroup.empty()) return Error("invalid workgroup");
        if (req.Description.empty()) return Error("invalid description");
        // Has to come before the lines are built, since uciWord takes only values that passed this
        // check.
        if (anyControlChar({req.Workgroup, req.Description})) return Error(kShareInvalidParams);
        std::vector<std::string> lines = {"set samba4.@samba[0].workgroup=" + uciWord(req.Workgroup),
                                          "set samba4.@samba[0].description=" + uciWord(req.Description)};
        const std::pair<const char*, bool> switches[] = {{"disable_netbios", req.DisableNetbios},
                                                         {"macos", req.EnableMacosCompatible},
                                                         {"allow_legacy_protocols", req.AllowLegacy}};
        // With macos on and the other two off, this gives a del for disable_netbios, a set to 1
        // for macos and a del for allow_legacy_protocols.
        for (const auto& [option, on] : switches) {
            lines.push_back(on ? fmt::format("set samba4.@samba[0].{}=1", option)
                               : fmt::format("del samba4.@samba[0].{}", option));
        }
        // Stays last so that it saves every change queued above it.
        lines.push_back("commit samba4");
        return utils::UCIBatchRunChecked(ctx, lines, "/etc/init.d/samba4 reload", 0);
    });
}

}  // namespace service
