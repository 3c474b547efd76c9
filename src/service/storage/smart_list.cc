/*
 * Lists the disks that can report SMART data, each with its reading. Names come from the device
 * directory, are narrowed by what `smartctl --scan` prints, and then go one at a time to
 * getSmartInfo.
 */
#include "service/storage/smart_list.h"

#include <re2/re2.h>

#include <algorithm>
#include <filesystem>

#include "platform/exec/exec.h"
#include "platform/sysroot.h"
#include "service/storage/smart_info.h"

namespace service {

std::vector<std::string> smartCandidateNames() {
    // Matched in full, so sda and nvme0n1 pass while the partition sda1 and the controller nvme0
    // do not.
    static const RE2 kDisk("sd[a-z]|mmcblk\\d+|sata[a-z]|nvme\\d+n\\d+");
    std::vector<std::string> names;
    std::error_code ec;
    // An error ends the walk without throwing; the names found so far are returned.
    for (std::filesystem::directory_iterator it(platform::sysPath("/dev"), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (RE2::FullMatch(name, kDisk)) names.push_back(std::move(name));
    }
    // Directory order is unspecified, so sorting keeps the list stable.
    std::sort(names.begin(), names.end());
    return names;
}

platform::Result<models::SmartListResponse> SmartGetList(const platform::Context& ctx) {
    auto scan = platform::exec::run(ctx, platform::exec::Command::args({"smartctl", "--scan"}));
    if (scan.error) return platform::fail("获取smart设备列表失败");
    models::SmartListResponseResult result;
    for (const auto& name : smartCandidateNames()) {
        // NVMe disks stay even when the scan does not name them.
        if (scan.out.find(name) == std::string::npos && name.find("nvme") == std::string::npos) continue;
        if (!result.Disks) result.Disks.emplace();
        result.Disks->push_back(getSmartInfo(ctx, name));
    }
    return models::SmartListResponse{.Result = std::move(result)};
}

}  // namespace service
