// Docker on the guide's pages: whether it runs, where its data root lies, and switching it.
#pragma once

#include <string>
#include <vector>

#include "models/guide_download.h"
#include "models/nas_disk.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

inline constexpr const char* kDockerRootOnSystem =
    "当前docker根目录位于系统根目录，可能会占用大量系统空间，影响系统的正常运行，建议使用docker迁移向导将docker根目录迁"
    "移到外置硬盘上";
inline constexpr const char* kDockerRootOnNtfs =
    "当前docker根目录位于ntfs分区，会出现很多奇怪的问题，建议迁移到ext4分区";

// The warning for the data root's place: read on the first disk marked as holding it (its
// marked partitions in order, a later one's text winning), the system-root text when none
// of its partitions is marked; empty without such a disk.
std::string dockerRootWarning(const std::vector<models::NasDiskInfo>& disks);

// {"status":"not installed"} without dockerd; else running or stopped, the stored data root
// and its warning. A failed read of the data root, or of the inventory, is the error.
platform::Result<models::GuideDockerStatusResponse> GuideGetDockerStatus(const platform::Context& ctx);

// Starts or stops the daemon; fails with "docker启动失败" or "docker停止失败".
platform::Error GuideDockerSwitch(const platform::Context& ctx, platform::io::Reader& body);

}  // namespace service
