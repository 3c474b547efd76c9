// The disks smartctl can read, each with its SMART reading.
#pragma once

#include <string>
#include <vector>

#include "models/smart.h"
#include "platform/context.h"
#include "platform/error.h"

namespace service {

// The /dev names that can be SMART disks (sdX, mmcblkN, sataX, nvmeNnM), in name order;
// none when /dev cannot be listed.
std::vector<std::string> smartCandidateNames();

// The candidates that `smartctl --scan` names, and every NVMe disk; fails with
// "获取smart设备列表失败" when the scan fails.
platform::Result<models::SmartListResponse> SmartGetList(const platform::Context& ctx);

}  // namespace service
