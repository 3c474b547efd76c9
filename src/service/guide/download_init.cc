/*
 * Sets up a download service from a posted request. The body is decoded, control bytes are
 * refused, the download folder is made and probed, the options are staged with uci set, and then
 * the package is committed and its init script restarted. The first failing step returns its
 * error, so no option is staged until the request is accepted and the folder is ready. qBittorrent
 * and Transmission share one template driven by a small table, while aria2 has its own path for
 * its token and tracker list.
 */
#include "service/guide/download_init.h"

#include <string>
#include <vector>

#include "models/guide_download.h"
#include "platform/quote.h"
#include "platform/strings.h"
#include "service/core/request_body.h"
#include "service/guide/download_path.h"
#include "service/guide/tracker_list.h"
#include "service/share/share_checks.h"
#include "service/system/system_errors.h"
#include "utils/batch.h"
#include "utils/path_access.h"

namespace service {
namespace {

using platform::Error;
using platform::shellQuote;

// The download folder checked, made and reachable.
Error prepareDownloadDir(const platform::Context& ctx, const std::string& path) {
    // This must come before mkDlDir, which runs mkdir and chmod 777 on the path: the check holds
    // it to /mnt and /root and refuses "..".
    if (Error e = checkDownloadPath(path)) return e;
    if (Error e = mkDlDir(ctx, path)) {
        return Error::wrap(path + " 文件夹创建失败，请检查文件系统是否只读，或者已经存在同名文件", e);
    }
    // Asked after mkDlDir, because a new folder does not exist before that.
    if (!utils::canAccessPath(path)) return Error("无法访问下载路径");
    return {};
}

// How qBittorrent and Transmission differ.
struct PlainService {
    const char* badBody;  // null: the decoding error unchanged, and kBadRequestBody for a control byte
    const char* section;  // the UCI section the options go to
    const char* configOption;
    const char* downloadOption;
    const char* package;
};

// Request needs the members ConfigPath and DownloadPath; everything else that differs comes from
// `s`.
template <class Request>
Error initPlainService(const platform::Context& ctx, platform::io::Reader& body, const PlainService& s) {
    Request req;
    if (Error e = getBody(req, body)) return s.badBody ? Error::wrap(s.badBody, e) : e;
    if (anyControlChar({req.ConfigPath, req.DownloadPath})) return Error(s.badBody ? s.badBody : kBadRequestBody);
    if (Error e = prepareDownloadDir(ctx, req.DownloadPath)) return e;
    // For qBittorrent the prefix is "uci set qbittorrent.main.", so the first command sets
    // qbittorrent.main.profile and the second qbittorrent.main.SavePath.
    const std::string prefix = std::string("uci set ") + s.section + ".";
    if (Error e =
            utils::BatchRun(ctx,
                            {utils::kStopOnFailure, prefix + s.configOption + "=" + shellQuote(req.ConfigPath),
                             prefix + s.downloadOption + "=" + shellQuote(req.DownloadPath), prefix + "enabled=1"},
                            0)) {
        return Error::wrap("设置失败" + req.DownloadPath, e);
    }
    // A batch of its own, reached when all options were staged. A failed commit stops it before
    // the restart.
    if (Error e = utils::BatchRun(ctx,
                                  {utils::kStopOnFailure, std::string("uci commit ") + s.package,
                                   std::string("/etc/init.d/") + s.package + " restart"},
                                  0)) {
        return Error::wrap("启动失败", e);
    }
    return {};
}

}  // namespace

Error GuideInitAria2(const platform::Context& ctx, platform::io::Reader& body) {
    models::GuideAria2InitRequest req;
    if (Error e = getBody(req, body)) return e;
    // Control bytes are looked for in the split entries and not in the raw text, so one that the
    // split takes as a separator does not refuse the request.
    auto typed = splitTrackers(req.BtTracker);
    if (anyControlChar({req.ConfigPath, req.DownloadPath, req.RpcToken})) return Error(kBadRequestBody);
    for (const auto& t : typed) {
        if (platform::hasControlChar(t)) return Error(kBadRequestBody);
    }
    if (Error e = prepareDownloadDir(ctx, req.DownloadPath)) return e;
    std::vector<std::string> trackers = std::move(typed);
    // The raw field decides, not the split list: text that yields no tracker fetches nothing and,
    // with an empty list, leaves the stored trackers alone.
    if (req.BtTracker.empty()) {
        auto fetched = fetchTrackerList(ctx);
        if (!fetched) return fetched.error();
        trackers = std::move(*fetched);
    }
    if (Error e =
            utils::BatchRun(ctx,
                            {utils::kStopOnFailure, "uci set aria2.main.rpc_auth_method=token",
                             "uci set aria2.main.config_dir=" + shellQuote(req.ConfigPath),
                             "uci set aria2.main.dir=" + shellQuote(req.DownloadPath), "uci set aria2.main.enabled='1'",
                             "uci set aria2.main.rpc_secret=" + shellQuote(req.RpcToken)},
                            0)) {
        return e;
    }
    // add_list appends, so the old list is deleted first: stored a and b with a new c would
    // otherwise end as a, b, c. uci delete reports an error when the option is not set, which is
    // no failure here, so its result is dropped.
    if (!trackers.empty()) {
        (void)utils::BatchRun(ctx, {"uci delete aria2.main.bt_tracker"}, 0);
        for (const auto& t : trackers)
            (void)utils::BatchRun(ctx, {"uci add_list aria2.main.bt_tracker=" + shellQuote(t)}, 0);
    }
    // One commit takes in both the options and the tracker list staged above.
    if (Error e = utils::BatchRun(ctx, {utils::kStopOnFailure, "uci commit aria2", "/etc/init.d/aria2 restart"}, 0)) {
        return Error::wrap("aria2启动失败", e);
    }
    return {};
}

Error GuideInitQbittorrent(const platform::Context& ctx, platform::io::Reader& body) {
    return initPlainService<models::GuideQbittorrentInitRequest>(
        ctx, body, {kQbittorrentBadBody, "qbittorrent.main", "profile", "SavePath", "qbittorrent"});
}

// The section is UCI's notation for the first section of type transmission, which needs no name.
// The null badBody hands the decoding error back unchanged.
Error GuideInitTransmission(const platform::Context& ctx, platform::io::Reader& body) {
    return initPlainService<models::GuideTransmissionInitRequest>(
        ctx, body, {nullptr, "transmission.@transmission[0]", "config_dir", "download_dir", "transmission"});
}

}  // namespace service
