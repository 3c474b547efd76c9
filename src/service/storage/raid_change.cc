/*
 * Changes the members of an array that is already running, by way of mdadm. Adding and recovering
 * share a path: check the array and the disk, prepare a member partition, wait, then hand it to
 * mdadm; adding also raises the array's device count. Recovery can skip the preparation when the
 * disk already has a suitable RAID partition. Removal takes no new disk, so it checks the member
 * against the array's own list instead.
 */
#include "service/storage/raid_change.h"

#include <algorithm>

#include "platform/quote.h"
#include "platform/strings.h"
#include "service/core/request_body.h"
#include "service/storage/disk_commands.h"
#include "service/storage/parted_info.h"
#include "service/storage/raid_list.h"
#include "utils/batch.h"

namespace service {
namespace {

using platform::Error;
using platform::shellQuote;

constexpr int kRemoveSeconds = 10;

Error checkTargets(const platform::Context& ctx, const models::RaidRecoverRequest& req) {
    if (auto array = mdstatArray(req.Path); !array) return array.error();
    // Runs before prepareMember in both callers, so a disk that is not on offer is refused before
    // it is changed.
    return checkOffered(ctx, {req.MemberPath});
}

// The disk's one partition when it is flagged for RAID: a replacement may reuse it as it is.
std::string reusablePartition(const platform::Context& ctx, const std::string& disk) {
    auto info = getPartedInfo(ctx, lastElement(disk), false);
    // Exactly one partition, with the RAID flag, qualifies; otherwise the empty result makes
    // raidRecover prepare the disk anew.
    if (!info.Childrens || info.Childrens->size() != 1 || !info.Childrens->front().IsRaidOn) return {};
    return info.Childrens->front().Path;
}

}  // namespace

unsigned activeDevices(const std::map<std::string, std::string>& detail) {
    auto it = detail.find("Active Devices");
    if (it == detail.end()) return 0;
    return static_cast<unsigned>(platform::parseUintValue(it->second, 8));
}

Error raidAdd(const platform::Context& ctx, const models::RaidRecoverRequest& req,
              std::chrono::steady_clock::duration settle) {
    if (auto e = checkTargets(ctx, req)) return e;
    if (auto e = prepareMember(ctx, req.MemberPath)) return e;
    ctx.waitFor(settle);
    // Counted before the new disk joins, so that the later + 1 stands for that disk: 3 active
    // devices lead to "-n 4".
    unsigned active = activeDevices(mddetail(ctx, req.Path));
    const std::string array = shellQuote(req.Path);
    // The partition made on the disk is added, not the disk itself: /dev/sdb gives /dev/sdb1.
    auto [out, err, e] =
        utils::BatchOutErr(ctx, {"mdadm -a " + array + " " + shellQuote(diskToPart(req.MemberPath, "1"))}, 0);
    if (e) return Error("扩充成员失败 " + err);
    (void)utils::BatchRun(ctx, {"mdadm -G " + array + " -n " + std::to_string(active + 1)}, 0);
    // Success depends on the add alone; the result of the grow command is ignored.
    return {};
}

Error raidRecover(const platform::Context& ctx, const models::RaidRecoverRequest& req,
                  std::chrono::steady_clock::duration settle) {
    if (auto e = checkTargets(ctx, req)) return e;
    std::string member = req.CheckRaidPartition ? reusablePartition(ctx, req.MemberPath) : std::string();
    // Empty means that reuse was not asked for or not possible.
    if (member.empty()) {
        if (auto e = prepareMember(ctx, req.MemberPath)) return e;
        member = diskToPart(req.MemberPath, "1");
    }
    ctx.waitFor(settle);
    const std::string add = "mdadm -a " + shellQuote(req.Path) + " " + shellQuote(member);
    if (utils::BatchRun(ctx, {add}, 0)) return Error("恢复失败 " + add);
    return {};
}

Error RaidPostAdd(const platform::Context& ctx, platform::io::Reader& body) {
    models::RaidRecoverRequest req;
    if (auto e = getBody(req, body)) return e;
    return raidAdd(ctx, req);
}

Error RaidPostRecover(const platform::Context& ctx, platform::io::Reader& body) {
    models::RaidRecoverRequest req;
    if (auto e = getBody(req, body)) return e;
    return raidRecover(ctx, req);
}

Error RaidPostRemove(const platform::Context& ctx, platform::io::Reader& body) {
    models::RaidRemoveRequest req;
    if (auto e = getBody(req, body)) return e;
    auto array = mdstatArray(req.Path);
    if (!array) return array.error();
    // The text must equal a listed device exactly, so a member partition has to be named as such,
    // not by its disk.
    if (std::find(array->devices.begin(), array->devices.end(), req.MemberPath) == array->devices.end())
        return Error("invalid member");
    const std::string manage = "mdadm --manage " + shellQuote(req.Path);
    const std::string member = shellQuote(req.MemberPath);
    // The member is failed first because mdadm does not remove a device that is still active in
    // the array.
    if (utils::BatchRun(ctx, {manage + " --fail " + member, manage + " --remove " + member}, kRemoveSeconds))
        return Error("删除成员失败");
    return {};
}

}  // namespace service
