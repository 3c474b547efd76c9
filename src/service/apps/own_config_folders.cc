/*
 * Reads and writes the global folders as options of tarnvale.main. One table ties each option name
 * to a field of GlobalFolders, and both directions loop over it, so they cannot disagree about
 * names. Both first need the package file to exist.
 */
#include <array>
#include <string>
#include <vector>

#include "platform/quote.h"
#include "service/apps/own_config.h"
#include "service/core/request_body.h"
#include "utils/batch.h"
#include "utils/match.h"
#include "utils/uci_batch.h"

namespace service {
namespace {

// The member pointer lets one loop reach a different field of the struct for each row.
struct FolderOption {
    const char* option;
    std::string models::GlobalFolders::*folder;
};

constexpr std::array<FolderOption, 5> kFolderOptions{{
    {"main_dir", &models::GlobalFolders::Home},
    {"conf_dir", &models::GlobalFolders::Configs},
    {"pub_dir", &models::GlobalFolders::Public},
    {"dl_dir", &models::GlobalFolders::Downloads},
    {"tmp_dir", &models::GlobalFolders::Caches},
}};

}  // namespace

platform::Result<models::GlobalFoldersResponse> GlobalFoldersGetConfig(const platform::Context& ctx) {
    if (platform::Error e = checkOwnConfig()) return platform::fail(e);
    // The grep drops the section's own line and the sed strips the prefix, so
    // tarnvale.main.dl_dir='/mnt/a' arrives as dl_dir='/mnt/a'.
    auto [out, err, e] = utils::BatchOutErr(
        ctx, {R"(uci show tarnvale.main | grep -F 'tarnvale.main.' | sed 's/^tarnvale\.main\.//g')"}, 0);
    if (e) return platform::fail("获取信息失败");
    auto matches = utils::matchAllWithStr(out, R"((\S+)='(\S+)')");
    if (matches.empty()) return platform::fail("没有对应的值");
    models::GlobalFolders folders;
    for (const auto& match : matches) {
        for (const auto& f : kFolderOptions) {
            // Options outside the table are ignored, and a folder with no matching line keeps its
            // default value.
            if (match[1] == f.option) folders.*f.folder = match[2];
        }
    }
    return models::GlobalFoldersResponse{.Result = std::move(folders)};
}

platform::Error GlobalFoldersPostConfig(const platform::Context& ctx, platform::io::Reader& body) {
    models::GlobalFolders req;
    if (platform::Error e = getBody(req, body)) return e;
    if (platform::Error e = checkOwnConfig()) return e;
    std::vector<std::string> lines;
    for (const auto& f : kFolderOptions) {
        auto value = platform::uciQuote(req.*f.folder);
        // A value that cannot be quoted ends the request before the batch has run, so no folder is
        // changed.
        if (!value) return platform::Error("设置失败");
        lines.push_back(std::string("set tarnvale.main.") + f.option + "=" + *value);
    }
    lines.push_back("commit tarnvale");
    if (utils::UCIBatchRun(ctx, lines, "", 0)) return platform::Error("设置失败");
    return {};
}

}  // namespace service
