// The md arrays as /proc/mdstat lists them, each with its partition table and state.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "models/nas_disk.h"
#include "models/raid.h"
#include "platform/context.h"
#include "platform/error.h"

namespace service {

// One array line of /proc/mdstat: "md0 : active raid1 sdb1[1] sda1[0]".
struct MdstatArray {
    std::string name;
    std::string active;                // the state word
    std::string level;                 // "-" unless active
    std::vector<std::string> members;  // device paths
    std::vector<std::string> devices;  // every member device the line names: an inactive array's first too
    std::string rebuildStatus;         // what follows the progress bar of a resync or recovery
};

std::vector<MdstatArray> parseMdstat(std::string_view mdstat);

// /dev/md followed by digits.
bool isArrayPath(const std::string& path);

// "key : value" lines of `mdadm -D`, a later key replacing an earlier one.
std::map<std::string, std::string> parseMdDetail(std::string_view detail);
// The detail of /dev/md<N>; empty for any other path.
std::map<std::string, std::string> mddetail(const platform::Context& ctx, const std::string& path);

// The array /proc/mdstat lists as `path`; "invalid raid path" unless the path is /dev/md<N>
// of a listed array.
platform::Result<MdstatArray> mdstatArray(const std::string& path);

// The first n from `start` up to 126 whose /dev/md<n> does not exist; -1 when all do.
int findFreeMd(int start);

// Fails with "读取raid配置文件失败" when /proc/mdstat cannot be read.
platform::Result<std::vector<models::NasDiskInfo>> RaidGetList(const platform::Context& ctx);

// GET raid/list/.
platform::Result<models::RaidListResponse> RaidGetListResponse(const platform::Context& ctx);

}  // namespace service
