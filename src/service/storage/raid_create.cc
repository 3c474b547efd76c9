/*
 * Builds a new array from whole disks and returns it formatted and mounted. raidCreate checks the
 * level, the member count and the disks before it changes anything, then prepares each disk and
 * collects the member partitions for a single mdadm command. Once the array runs, its
 * configuration is saved and the array device goes through the ordinary format path. The waits
 * between these steps give the system time to show the new devices.
 */
#include "service/storage/raid_create.h"

#include <array>

#include "platform/quote.h"
#include "service/core/request_body.h"
#include "service/storage/disk_commands.h"
#include "service/storage/parted_info.h"
#include "service/storage/raid_config.h"
#include "service/storage/raid_list.h"
#include "utils/batch.h"
#include "utils/match.h"

namespace service {
namespace {

using platform::fail;

// Pairs the word a request uses with the level name for mdadm and the smallest number of members
// accepted.
struct LevelRow {
    std::string_view requested;
    RaidLevel level;
};
constexpr std::array<LevelRow, 6> kLevels{{{"linear", {"linear", 2}},
                                           {"raid0", {"0", 2}},
                                           {"raid1", {"1", 2}},
                                           {"raid5", {"5", 3}},
                                           {"raid6", {"6", 3}},
                                           {"raid10", {"10", 4}}}};

// Unmounts what the disk has mounted, wipes it and makes its member partition, whose path
// is the result. A partition that is already an array's member ends the creation.
platform::Result<std::string> prepareCreateMember(const platform::Context& ctx, const std::string& path) {
    // Only the captured name after /dev/ goes to getPartedInfo, which puts the prefix back itself.
    auto name = utils::matchStringOnce(path, "/dev/(\\w+)");
    if (name.empty()) return fail("invalid member");
    auto disk = getPartedInfo(ctx, name[1], false);
    if (disk.Childrens) {
        for (const auto& p : *disk.Childrens) {
            if (p.MountPoint.starts_with("Raid Member:")) return fail(p.MountPoint + " already found");
            // Mounted partitions are released before prepareMember rewrites the disk beneath them.
            if (isMounted(p.MountPoint))
                if (auto e = unmountPoint(ctx, p.MountPoint)) return fail(e);
        }
    }
    if (auto e = prepareMember(ctx, disk.Path)) return fail(e);
    // The member is the first partition: sdb gives /dev/sdb1, nvme0n1 gives /dev/nvme0n1p1.
    return diskToPart(disk.Path, "1");
}

}  // namespace

std::optional<RaidLevel> raidLevel(std::string_view requested) {
    for (const auto& row : kLevels)
        if (row.requested == requested) return row.level;
    return std::nullopt;
}

platform::Result<models::PartitionInfo> raidCreate(const platform::Context& ctx, const models::RaidCreateRequest& req,
                                                   std::chrono::steady_clock::duration settle,
                                                   std::chrono::steady_clock::duration formatSettle) {
    auto level = raidLevel(req.Level);
    // A word outside the table needs two members, as linear does, before it is refused.
    if (req.DevicePaths.size() < (level ? level->minMembers : 2)) return fail("没有足够的成员设备");
    // Must come before level is read below; the count check above allows for an unknown level, so
    // it can still be empty here.
    if (!level) return fail("invalid raid level");
    // The whole list is checked before the loop, so one unsuitable disk stops the request before
    // another has been wiped.
    if (auto e = checkOffered(ctx, req.DevicePaths)) return fail(e);

    std::string members;
    for (const auto& path : req.DevicePaths) {
        auto member = prepareCreateMember(ctx, path);
        if (!member) return fail(member.error());
        // Each path is quoted on its own and parted by a blank, so the shell sees one argument per
        // member.
        members += (members.empty() ? "" : " ") + platform::shellQuote(*member);
    }
    ctx.waitFor(settle);
    int n = findFreeMd(0);
    if (n < 0) return fail("生成raid路径失败");
    const std::string array = "/dev/md" + std::to_string(n);
    // For raid1 on two disks this gives "-n 2 -l 1" and the two partitions. With --run mdadm does
    // not ask for confirmation, and with --assume-clean it skips the first synchronisation.
    const std::string create =
        "mdadm -C " + platform::shellQuote(array) + " --run --quiet --assume-clean --homehost=any -n " +
        std::to_string(req.DevicePaths.size()) + " -l " + std::string(level->mdadm) + " " + members;
    // A failed create also removes the array's device path; the error returned is the one for the
    // create, whatever the removal does.
    if (utils::BatchRun(ctx, {create}, 0)) {
        (void)utils::BatchRun(ctx, {"rm -f " + platform::shellQuote(array)}, 0);
        return fail("raid创建失败,请重试 " + create);
    }
    // Has to follow the create, because gen_mdadm_config lists the arrays that mdadm reports as
    // running.
    if (auto e = gen_mdadm_config(ctx)) return fail(e);
    ctx.waitFor(settle);
    // The array is passed as a whole device, so the file system lies directly on it without a
    // partition table.
    return NasDiskPartitionFormatByDevicePath(ctx, array, formatSettle);
}

platform::Result<models::NasDiskPartitionFormatResponse> RaidPostCreate(const platform::Context& ctx,
                                                                        platform::io::Reader& body) {
    models::RaidCreateRequest req;
    if (auto e = getBody(req, body)) return fail(e);
    auto p = raidCreate(ctx, req);
    if (!p) return fail(p.error());
    return models::NasDiskPartitionFormatResponse{.Result = std::move(*p)};
}

}  // namespace service
