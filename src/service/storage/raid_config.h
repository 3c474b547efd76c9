// The UCI package mdadm: the arrays the router assembles at start, rebuilt from the running
// arrays or from the RAID members the block devices carry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/context.h"
#include "platform/error.h"

namespace service {

// The UUIDs of the RAID members in `block info` output, sorted, each once, in mdadm's form.
// A UUID that is not 32 hexadecimal digits in the 8-4-4-4-12 form is skipped.
std::vector<std::string> raidMemberUuids(std::string_view blockInfo);

// Rewrites the array list from `mdadm -Ds` and enables the mdadm service.
platform::Error gen_mdadm_config(const platform::Context& ctx);

// GET raid/autofix/: one array per member UUID, numbered from the free array numbers.
platform::Error RaidAutoFix(const platform::Context& ctx);

}  // namespace service
