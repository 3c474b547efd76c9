// Member disks of the arrays: which disks are offered for a new array or member, and the
// single RAID-flagged partition a member disk gets.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "models/raid.h"
#include "platform/context.h"
#include "platform/error.h"

namespace service {

// The time the kernel is given to show a new member partition before mdadm uses it.
inline constexpr std::chrono::seconds kRaidSettle{1};

// One partition over the whole disk, flagged for RAID.
platform::Error makeRaidPart(const platform::Context& ctx, const std::string& disk);

// Wipes the disk and gives it its member partition.
platform::Error prepareMember(const platform::Context& ctx, const std::string& disk);

// The disks of the NAS list (array members are not in it) that are neither the system disk
// nor have a mounted partition.
std::vector<models::RaidMemberInfo> offeredMembers(const std::vector<models::NasDiskInfo>& disks);

// "invalid member" unless every path is a different disk of the offer: nothing else may
// be wiped for an array.
platform::Error checkOffered(const platform::Context& ctx, const std::vector<std::string>& paths);

// GET raid/create/list/.
platform::Result<models::RaidCreateListResponse> RaidGetCreateList(const platform::Context& ctx);

}  // namespace service
