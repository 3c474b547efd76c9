/*
 * Reads, sets and deletes options of tarnvale.main by running uci commands. Each request's key is
 * checked before it enters a path, and paths and values are shell-quoted before they enter a
 * script. Writes put kStopOnFailure first and the commit last, so a failed change is not followed
 * by a commit.
 */
#include "service/apps/own_config.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/quote.h"
#include "platform/strings.h"
#include "service/core/exists.h"
#include "service/core/request_body.h"
#include "utils/batch.h"
#include "utils/match.h"
#include "utils/uci_section.h"

namespace service {
namespace {

// Clients get these fixed texts when a uci command fails; uci's own error output is not passed on.
constexpr const char* kReadFailed = "获取信息失败";
constexpr const char* kNoValue = "没有对应的值";
constexpr const char* kSetFailed = "设置失败";
constexpr const char* kDeleteFailed = "删除失败";

// A key becomes part of a UCI path: only option-name characters pass.
bool validKey(const std::string& key) { return utils::isUciName(key); }

std::string optionPath(const std::string& key) { return "tarnvale.main." + key; }

}  // namespace

platform::Error checkOwnConfig() {
    if (Exists("/etc/config/tarnvale")) return {};
    return platform::Error("无法访问/etc/config/tarnvale");
}

platform::Result<models::TarnvaleConfigResponse> TarnvaleGetConfig(const platform::Context& ctx,
                                                                   platform::io::Reader& body) {
    models::TarnvaleGetConfigRequest req;
    if (platform::Error e = getBody(req, body)) return platform::fail(e);
    if (!validKey(req.Key)) return platform::fail(kReadFailed);
    auto [out, err, e] = utils::BatchOutErr(ctx, {"uci show " + platform::shellQuote(optionPath(req.Key))}, 0);
    if (e) return platform::fail(kReadFailed);
    models::TarnvaleConfigResponseResult result{.Key = req.Key, .Type = "option"};
    // Takes each quoted run without blanks: tarnvale.main.k='a' 'b' gives the values a and b.
    for (auto& match : utils::matchAllWithStr(out, R"('(\S+)')")) result.Values.push_back(std::move(match[1]));
    if (result.Values.empty()) return platform::fail(kNoValue);
    // The type is judged by the count alone, so a list that holds a single value is reported as
    // "option".
    if (result.Values.size() > 1) result.Type = "list";
    return models::TarnvaleConfigResponse{.Result = std::move(result)};
}

platform::Error TarnvaleSetConfig(const platform::Context& ctx, platform::io::Reader& body) {
    models::TarnvaleConfigRequest req;
    if (platform::Error e = getBody(req, body)) return e;
    if (platform::Error e = checkOwnConfig()) return e;
    if (!validKey(req.Key)) return platform::Error(kSetFailed);
    // bash drops a NUL from its script and a line break would end the quoted word's line in
    // the file; the get route could not read either back.
    if (std::any_of(req.Values.begin(), req.Values.end(), platform::hasControlChar)) return platform::Error(kSetFailed);
    // Any type other than "list" means set. With several values each set replaces the one before,
    // so the last stays; add_list appends to what the option already holds.
    const char* verb = req.Type == "list" ? "uci add_list " : "uci set ";
    // Every line must succeed: the commit's own status would hide a failed change.
    std::vector<std::string> script{utils::kStopOnFailure};
    for (const auto& value : req.Values)
        script.push_back(verb + platform::shellQuote(optionPath(req.Key) + "=" + value));
    // With no values the script is only this commit, and the request succeeds without changing the
    // option.
    script.push_back("uci commit tarnvale");
    if (utils::BatchRun(ctx, script, 0)) return platform::Error(kSetFailed);
    return {};
}

platform::Error TarnvaleDeleteConfig(const platform::Context& ctx, platform::io::Reader& body) {
    models::TarnvaleDeleteConfigRequest req;
    if (platform::Error e = getBody(req, body)) return e;
    if (!validKey(req.Key)) return platform::Error(kDeleteFailed);
    // Deleting an option that does not exist makes uci fail, so the commit is skipped and the
    // caller gets the delete error.
    if (utils::BatchRun(
            ctx,
            {utils::kStopOnFailure, "uci delete " + platform::shellQuote(optionPath(req.Key)), "uci commit tarnvale"},
            0))
        return platform::Error(kDeleteFailed);
    return {};
}

}  // namespace service
