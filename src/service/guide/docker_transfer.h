// Moving Docker's data root to a folder of another partition: the target checked, the old
// root's contents copied there, the daemon pointed at it and restarted.
#pragma once

#include <optional>
#include <string>

#include "models/guide_download.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

inline constexpr const char* kDockerSameDir = "不能选择同一个目录";
inline constexpr const char* kDockerNoMountInfo = "路径信息获取失败";
inline constexpr const char* kDockerOnSystemOrMntRoot = "路径不合法，不能在系统目录或者mnt根目录上";
inline constexpr const char* kDockerOnNtfs = "路径不合法，不能在ntfs分区的目录上";
inline constexpr const char* kDockerOnSystem = "路径不合法，不能在系统目录上";
inline constexpr const char* kDockerOnOldPartition = "不能选择原docker根目录所在分区";
inline constexpr const char* kDockerCopyFailed = "复制迁移docker目录失败，请检查目标路径";
inline constexpr const char* kDockerTargetNotEmpty = "目标路径不为空";
// The stored root is what gets copied: an empty or relative one would copy from the whole
// file system, a missing one copies nothing.
inline constexpr const char* kDockerBadOldRoot = "原docker根目录不存在或不是绝对路径";
// The target, as sent: absolute, no empty, "." or ".." element, no trailing "/"; so the
// mount table's answer for it can be compared as text.
inline constexpr const char* kDockerPathNotAbsolute = "路径错误，请输入绝对路径";

// What the mount table says of an accepted target.
struct DockerTarget {
    std::string source;
    bool mountPoint = false;  // the target is itself where a file system is mounted
};

// Makes `newPath` (it stays even when refused) and accepts it unless it is `oldPath` (checked
// first), is not in the form kDockerPathNotAbsolute names, `oldPath` is no existing absolute
// folder, or it lies on a tmpfs, overlay or ntfs file system, or on the device of /overlay or
// of the old root.
platform::Result<DockerTarget> checkDockerPath(const platform::Context& ctx, const std::string& newPath,
                                               const std::string& oldPath);

// Copies the old root's contents (hidden entries and attributes too) into the target. A
// non-empty target: without `force`, the warning record and nothing copied; with `force`
// and `overwriteDir`, emptied by removal and made again (never when it is a mount point:
// kDockerOnSystemOrMntRoot), then filled; with `force` alone, used as it is.
platform::Result<std::optional<models::GuideDockerTransferResponseResult>> transferDockerPath(
    const platform::Context& ctx, const std::string& newPath, bool force, bool overwriteDir, const std::string& oldPath,
    const DockerTarget& target);

// The move; {"result":{"emptyPathWarning":true,"path":...}} for a non-empty target without
// force, {} when the daemon was restarted on the new root.
platform::Result<models::GuideDockerTransferResponse> GuideDockerTransfer(const platform::Context& ctx,
                                                                          platform::io::Reader& body);

}  // namespace service
