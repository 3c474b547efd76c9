/*
 * Decides which disks may become array members, and turns a chosen disk into one. The create list
 * and checkOffered both filter a fresh disk status through offeredMembers, so a request is held to
 * the same rule as the list shown. prepareMember checks nothing itself and wipes the disk, so
 * checkOffered has to pass first.
 */
#include "service/storage/raid_member.h"

#include <algorithm>

#include "service/storage/disk_commands.h"
#include "service/storage/disk_status.h"

namespace service {

using platform::Error;

Error makeRaidPart(const platform::Context& ctx, const std::string& disk) {
    return makePartition(ctx, disk, " set 1 raid on");
}

// A failed erase returns before any partition is made.
Error prepareMember(const platform::Context& ctx, const std::string& disk) {
    if (auto e = eraseDisk(ctx, disk)) return e;
    return makeRaidPart(ctx, disk);
}

std::vector<models::RaidMemberInfo> offeredMembers(const std::vector<models::NasDiskInfo>& disks) {
    std::vector<models::RaidMemberInfo> out;
    for (const auto& d : disks) {
        if (d.IsSystemRoot) continue;
        // One mounted partition rules out the whole disk; a disk without a partition list is
        // offered.
        if (d.Childrens && std::any_of(d.Childrens->begin(), d.Childrens->end(),
                                       [](const models::PartitionInfo& p) { return isMounted(p.MountPoint); }))
            continue;
        out.push_back({.Model = d.VenderModel, .Name = d.Name, .Path = d.Path, .SizeStr = d.Size});
    }
    return out;
}

// An empty list passes, so a minimum count is the caller's to check.
Error checkOffered(const platform::Context& ctx, const std::vector<std::string>& paths) {
    auto status = getDisksStatus(ctx);
    if (!status) return status.error();
    auto offer = offeredMembers(status->Disks);
    for (size_t i = 0; i < paths.size(); ++i) {
        bool offered = std::any_of(offer.begin(), offer.end(),
                                   [&](const models::RaidMemberInfo& m) { return m.Path == paths[i]; });
        // Only the entries before i are searched, so a repeat is caught at its second place:
        // {"/dev/sda", "/dev/sda"} fails at i = 1.
        if (!offered || std::find(paths.begin(), paths.begin() + i, paths[i]) != paths.begin() + i)
            return Error("invalid member");
    }
    return {};
}

platform::Result<models::RaidCreateListResponse> RaidGetCreateList(const platform::Context& ctx) {
    auto status = getDisksStatus(ctx);
    if (!status) return platform::fail(status.error());
    models::RaidCreateListResponse reply{.Result = models::RaidCreateListResponseResult{}};
    if (auto offer = offeredMembers(status->Disks); !offer.empty()) reply.Result->Members = std::move(offer);
    return reply;
}

}  // namespace service
