// An array stopped and its members' superblocks cleared; and an array's raw detail.
#pragma once

#include "models/raid.h"
#include "platform/context.h"
#include "platform/io.h"

namespace service {

// POST raid/delete/: only an array of /proc/mdstat ("invalid raid path"), its own members
// ("invalid member") and the place it is mounted ("invalid mount path").
platform::Error RaidPostDelete(const platform::Context& ctx, platform::io::Reader& body);

// POST raid/detail/: `mdadm -D` of /dev/md<N> as it printed it.
platform::Result<models::RaidDetailResponse> RaidPostDetail(const platform::Context& ctx, platform::io::Reader& body);

}  // namespace service
