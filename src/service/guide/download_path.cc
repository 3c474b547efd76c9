#include "service/guide/download_path.h"

#include "platform/quote.h"
#include "platform/router_file.h"
#include "platform/strings.h"
#include "utils/batch.h"

namespace service {

platform::Error checkDownloadPath(const std::string& path) {
    if (path.empty() || path.front() != '/') return platform::Error(kDownloadPathRelative);
    if (!path.starts_with("/mnt") && !path.starts_with("/root")) return platform::Error(kDownloadPathOutside);
    for (std::string_view element : platform::split(path, '/')) {
        if (element == "." || element == "..") return platform::Error(kDownloadPathOutside);
    }
    return {};
}

namespace {

// A mount target of /proc/mounts with its octal escapes (\040 for a blank) undone.
std::string mountTarget(std::string_view field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            auto octal = [](char c) { return c >= '0' && c <= '7'; };
            if (octal(field[i + 1]) && octal(field[i + 2]) && octal(field[i + 3])) {
                out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// /root and the root folder of a mounted file system keep their own modes.
bool keepsItsMode(const std::string& path) {
    std::string clean;
    for (std::string_view element : platform::split(path, '/'))
        if (!element.empty()) clean += "/" + std::string(element);
    if (clean == "/root") return true;
    auto mounts = platform::readRouterFile("/proc/mounts");
    if (!mounts) return false;
    for (std::string_view line : platform::split(*mounts, '\n')) {
        auto fields = platform::split(line, ' ');
        if (fields.size() > 1 && mountTarget(fields[1]) == clean) return true;
    }
    return false;
}

}  // namespace

platform::Error mkDlDir(const platform::Context& ctx, const std::string& path) {
    const std::string dir = platform::shellQuote(path);
    const std::string make = "[ -d " + dir + " ] || mkdir -p " + dir;
    if (keepsItsMode(path)) return utils::BatchRun(ctx, {make}, 0);
    // A folder that could not be made must not pass for one opened to all.
    return utils::BatchRun(ctx, {utils::kStopOnFailure, make, "chmod 777 " + dir}, 0);
}

}  // namespace service
