#include "filemanager/request_path.h"

namespace filemanager {

std::string baseName(std::string_view path) {
    if (path.empty()) return ".";
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    if (path.empty()) return "/";
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string parentDir(std::string_view path) {
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

bool isBelow(std::string_view path, std::string_view dir) {
    if (dir == "/") return path.size() > 1 && path.front() == '/';
    return path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/';
}

std::string resolveRequestPath(std::string_view workDir, std::initializer_list<std::string_view> parts) {
    std::string joined(workDir);
    for (std::string_view part : parts) {
        joined += pathClean("/" + std::string(part));
    }
    return pathClean(joined);
}

}  // namespace filemanager
