// Members of a running array: a new disk added and the array grown, a replacement for a
// failed member, a member failed and taken out.
#pragma once

#include <chrono>
#include <map>
#include <string>

#include "models/raid.h"
#include "platform/context.h"
#include "platform/io.h"
#include "service/storage/raid_member.h"

namespace service {

// The array's "Active Devices" as a byte: 0 when absent or not a number, 255 when larger.
unsigned activeDevices(const std::map<std::string, std::string>& detail);

// Add and recover take only an array of /proc/mdstat ("invalid raid path") and a disk the
// create list offers ("invalid member"). `settle` is the wait before mdadm takes the member.
platform::Error raidAdd(const platform::Context& ctx, const models::RaidRecoverRequest& req,
                        std::chrono::steady_clock::duration settle = kRaidSettle);
platform::Error raidRecover(const platform::Context& ctx, const models::RaidRecoverRequest& req,
                            std::chrono::steady_clock::duration settle = kRaidSettle);

// POST raid/add/, raid/recover/.
platform::Error RaidPostAdd(const platform::Context& ctx, platform::io::Reader& body);
platform::Error RaidPostRecover(const platform::Context& ctx, platform::io::Reader& body);

// POST raid/remove/: only a member of that array ("invalid member").
platform::Error RaidPostRemove(const platform::Context& ctx, platform::io::Reader& body);

}  // namespace service
