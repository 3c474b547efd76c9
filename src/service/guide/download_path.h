// Where a download service may keep its downloads, and making that folder.
#pragma once

#include <string>

#include "platform/context.h"
#include "platform/error.h"

namespace service {

inline constexpr const char* kDownloadPathRelative = "路径错误，请输入绝对路径";
inline constexpr const char* kDownloadPathOutside = "路径错误，必须选择硬盘的路径或者/root的路径";

// An absolute path that begins with "/mnt" or "/root" and has no "." or ".." element (a
// plain prefix test would let "/mnt/../etc" through). Fails with kDownloadPathRelative for
// an empty or relative path, else kDownloadPathOutside.
platform::Error checkDownloadPath(const std::string& path);

// Makes the folder with its parents unless a folder of that name exists, and opens it to
// every user (mode 777), except /root and the root folder of a mounted file system (a disk
// under /mnt), which keep their modes. The runner's error is returned.
platform::Error mkDlDir(const platform::Context& ctx, const std::string& path);

}  // namespace service
