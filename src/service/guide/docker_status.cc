/*
 * Reports docker's state for the guide and switches the daemon through its init script.
 * GuideGetDockerStatus looks for the binary first and returns early without it, then reads the
 * running state, the data root and the disk inventory, from which dockerRootWarning picks the
 * text.
 */
#include "service/guide/docker_status.h"

#include <algorithm>

#include "service/apps/app.h"
#include "service/core/request_body.h"
#include "service/storage/all_disks.h"
#include "utils/batch.h"

namespace service {

std::string dockerRootWarning(const std::vector<models::NasDiskInfo>& disks) {
    auto disk = std::find_if(disks.begin(), disks.end(), [](const auto& d) { return d.IsDockerRoot; });
    if (disk == disks.end()) return {};
    std::string warning;
    // Separates two cases that both leave the text empty: a marked partition with nothing to warn
    // about gives no warning, while no marked partition at all gives the system-root text.
    bool marked = false;
    if (disk->Childrens) {
        for (const auto& p : *disk->Childrens) {
            if (!p.IsDockerRoot) continue;
            marked = true;
            // Tested before the file system, so an ntfs partition that is also the system root
            // gets the system text.
            if (p.IsSystemRoot) {
                warning = kDockerRootOnSystem;
            } else if (p.Filesystem == "ntfs") {
                warning = kDockerRootOnNtfs;
            }
        }
    }
    return marked ? warning : kDockerRootOnSystem;
}

platform::Result<models::GuideDockerStatusResponse> GuideGetDockerStatus(const platform::Context& ctx) {
    // Only the output decides: `which` prints nothing for a command it cannot find, so its error
    // is not consulted.
    auto [which, whichErr] = utils::BatchOutput(ctx, {"which dockerd"}, 0);
    std::erase(which, '\n');
    models::GuideDockerStatusResponseResult status;
    if (which.empty()) {
        status.Status = "not installed";
        return models::GuideDockerStatusResponse{.Result = status};
    }
    status.Status = CheckAppIsRunning(ctx, "dockerd") ? "running" : "stopped";
    // Read for a stopped daemon too, so the page can show the path and its warning in both states.
    auto [root, e] = utils::BatchOutput(ctx, {"uci get dockerd.globals.data_root"}, 0);
    if (e) return platform::fail(e);
    std::erase(root, '\n');
    status.Path = root;
    auto disks = getAllDisks(ctx);
    if (!disks) return platform::fail(disks.error());
    status.ErrorInfo = dockerRootWarning(*disks);
    return models::GuideDockerStatusResponse{.Result = status};
}

platform::Error GuideDockerSwitch(const platform::Context& ctx, platform::io::Reader& body) {
    models::GuideDockerSwitchRequest req;
    if (platform::Error e = getBody(req, body)) return e;
    // The request only chooses between two fixed lines; none of its text reaches the shell.
    auto [out, e] = utils::BatchOutput(ctx, {req.Enable ? "/etc/init.d/dockerd start" : "/etc/init.d/dockerd stop"}, 0);
    if (e) return platform::Error::wrap(req.Enable ? "docker启动失败" : "docker停止失败", e);
    return {};
}

}  // namespace service
