/*
 * Walks depth first by recursion: walkSources names each source, and the walker stats an entry,
 * passes it to the visitor, then lists a directory, sorts it and calls itself on the children.
 * Path and name grow side by side. An error at any depth unwinds the whole walk.
 */
#include "filemanager/tree_walk.h"

#include <fcntl.h>

#include <algorithm>

#include "filemanager/file_system.h"
#include "filemanager/request_path.h"

namespace filemanager {
namespace {

using platform::Error;
using Visit = std::function<Error(const WalkEntry&)>;

struct Walker {
    const struct stat& skip;
    const Visit& visit;

    Error walk(const std::string& path, const std::string& name) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) return pathError("lstat", path, errno);
        if (st.st_dev == skip.st_dev && st.st_ino == skip.st_ino) return {};
        if (Error e = visit(WalkEntry{path, name, st})) return e;
        if (!S_ISDIR(st.st_mode)) return {};
        // O_NOFOLLOW makes this fail if a symbolic link has replaced the directory since the
        // lstat.
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd) return pathError("open", path, errno);
        auto names = readDirNames(fd.get());
        // Closed before the recursion, so a deep tree does not hold one descriptor per level.
        fd.reset();
        if (!names) return platform::errorf("readdirent {}: {}", path, names.error().message());
        // Views into `names`, which must stay unchanged until the loop below ends.
        std::vector<std::string_view> sorted;
        for (size_t i = 0; i < names->size(); ++i) sorted.push_back((*names)[i]);
        std::sort(sorted.begin(), sorted.end());
        // "/" already ends in a slash, so its child is "/etc", not "//etc"; under the name "."
        // that child is named "etc".
        std::string dirPrefix = path.ends_with('/') ? path : path + "/";
        std::string namePrefix = name == "." ? "" : name + "/";
        for (std::string_view child : sorted) {
            if (Error e = walk(dirPrefix + std::string(child), namePrefix + std::string(child))) return e;
        }
        return {};
    }
};

}  // namespace

Error walkSources(const std::vector<std::string>& sources, const struct stat& skip, const Visit& visit) {
    Walker walker{skip, visit};
    for (const std::string& source : sources) {
        // Names begin with the source's own name; the file system root has none: ".".
        std::string name = source == "/" ? "." : baseName(source);
        if (Error e = walker.walk(source, name)) return e;
    }
    return {};
}

}  // namespace filemanager
