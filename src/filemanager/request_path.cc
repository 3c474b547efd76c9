/*
 * Turns path pieces from a request into one clean path under the work directory, with the lexical
 * helpers that go with it. The resolvers work on text alone and never look at the file system, so
 * a result may name nothing that exists.
 */
#include "filemanager/request_path.h"

#include <cerrno>

#include "platform/fd.h"

namespace filemanager {

std::string baseName(std::string_view path) {
    // Tested before the slashes are stripped, because "///" also ends up empty but has to give
    // "/".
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
    // The slash test keeps siblings apart: "/w/ab" starts with "/w/a" but is not below it.
    return path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/';
}

platform::Result<std::string> resolveRequestPath(std::string_view workDir,
                                                 std::initializer_list<std::string_view> parts) {
    std::string joined(workDir);
    bool nul = false;
    for (std::string_view part : parts) {
        nul = nul || part.find('\0') != std::string_view::npos;
        // With "/w" and the parts "../a" and "b", "/../a" cleans to "/a" and the result is
        // "/w/a/b". Cleaning only the joined text would let ".." eat into "/w".
        joined += pathClean("/" + std::string(part));
    }
    joined = pathClean(joined);
    if (nul) return platform::fail(joined + ": " + platform::errnoText(EINVAL));
    return joined;
}

platform::Result<std::string> resolveEntryPath(std::string_view workDir,
                                               std::initializer_list<std::string_view> parts) {
    auto path = resolveRequestPath(workDir, parts);
    if (path && isWorkDir(workDir, *path)) return platform::fail(*path + ": " + platform::errnoText(EINVAL));
    return path;
}

}  // namespace filemanager
