/*
 * Takes an md array apart on request, and answers with the raw detail of one. A delete runs all
 * its checks before the first command: the path and members against the parsed /proc/mdstat, then
 * the mount path against the array's partitions. Unmount, stop, clearing of superblocks and the
 * rewrite of the mdadm configuration follow in that order, and a failed unmount or stop ends it
 * there.
 */
#include "service/storage/raid_delete.h"

#include <algorithm>

#include "platform/quote.h"
#include "service/core/request_body.h"
#include "service/storage/disk_commands.h"
#include "service/storage/parted_info.h"
#include "service/storage/raid_config.h"
#include "service/storage/raid_list.h"
#include "utils/batch.h"

namespace service {
namespace {

using platform::Error;
using platform::shellQuote;

// An array without a partition list counts as not mounted. The isMounted test comes first, so a
// partition's placeholder mount point cannot match the request.
bool mountedAt(const platform::Context& ctx, const std::string& arrayName, const std::string& mountPath) {
    auto disk = getPartedInfo(ctx, arrayName, false);
    return disk.Childrens && std::any_of(disk.Childrens->begin(), disk.Childrens->end(), [&](const auto& p) {
               return isMounted(p.MountPoint) && p.MountPoint == mountPath;
           });
}

}  // namespace

Error RaidPostDelete(const platform::Context& ctx, platform::io::Reader& body) {
    models::RaidDeleteRequest req;
    if (auto e = getBody(req, body)) return e;
    auto array = mdstatArray(req.Path);
    if (!array) return array.error();
    // With no members, --zero-superblock would get no device, and that only after the array was
    // already stopped.
    if (req.Members.empty()) return Error("invalid member");
    std::string members;
    for (const auto& m : req.Members) {
        // Looked up in devices, not members: for "md0 : inactive sdb1[0](S)" members is empty,
        // while devices holds /dev/sdb1.
        if (std::find(array->devices.begin(), array->devices.end(), m) == array->devices.end())
            return Error("invalid member");
        members += " " + shellQuote(m);
    }
    if (!req.MountPath.empty()) {
        if (!mountedAt(ctx, array->name, req.MountPath)) return Error("invalid mount path");
        if (auto e = utils::BatchRun(ctx, {"umount " + shellQuote(req.MountPath)}, 0))
            return Error("卸载磁盘失败" + e.message());
    }
    const std::string path = shellQuote(req.Path);
    // Each step only after the one before succeeded: no superblock is cleared of a running array.
    if (auto e = utils::BatchRun(
            ctx, {"mdadm --stop " + path + " && mdadm --remove " + path + " && mdadm --zero-superblock" + members}, 0))
        return Error("raid删除失败" + e.message());
    (void)utils::BatchRun(ctx, {"rm " + path}, 0);
    // Reached even when the rm failed. An error from here is returned although the array is
    // already gone.
    return gen_mdadm_config(ctx);
}

platform::Result<models::RaidDetailResponse> RaidPostDetail(const platform::Context& ctx, platform::io::Reader& body) {
    models::RaidDetailRequest req;
    if (auto e = getBody(req, body)) return platform::fail(e);
    if (!isArrayPath(req.Path)) return platform::fail("invalid raid path");
    auto [out, e] = utils::BatchOutput(ctx, {"mdadm -D " + shellQuote(req.Path)}, 0);
    if (e) return platform::fail("获取raid详情失败");
    return models::RaidDetailResponse{.Result = models::RaidDetailResponseResult{.Detail = std::move(out)}};
}

}  // namespace service
