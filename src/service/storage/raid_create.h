// A new array from whole disks: checked, members prepared, created, recorded, formatted
// and mounted.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "models/nas_prepare.h"
#include "models/raid.h"
#include "platform/context.h"
#include "platform/io.h"
#include "service/storage/partition_format.h"
#include "service/storage/raid_member.h"

namespace service {

// The word mdadm -l takes for a requested level, and the fewest member disks it needs.
struct RaidLevel {
    std::string_view mdadm;
    size_t minMembers;
};
// None for a word outside the table.
std::optional<RaidLevel> raidLevel(std::string_view requested);

// Refuses too few members ("没有足够的成员设备"; two for a word outside the level table), an
// unknown level ("invalid raid level") and any member the create list does not offer
// ("invalid member") before a disk is touched.
// `settle` is the wait after the members are made and after the array is recorded,
// `formatSettle` the one after its file system.
platform::Result<models::PartitionInfo> raidCreate(const platform::Context& ctx, const models::RaidCreateRequest& req,
                                                   std::chrono::steady_clock::duration settle = kRaidSettle,
                                                   std::chrono::steady_clock::duration formatSettle = kFormatSettle);

// POST raid/create/.
platform::Result<models::NasDiskPartitionFormatResponse> RaidPostCreate(const platform::Context& ctx,
                                                                        platform::io::Reader& body);

}  // namespace service
