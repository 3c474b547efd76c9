// A read-only tree of files built into the program: the files' bytes live for the whole run.
// Directories are those that hold files; the root is "".
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::http {

class StaticTree {
public:
    struct File {
        std::string path;  // relative to the root, "/" between components
        std::string_view data;
    };
    struct Entry {
        std::string name;
        bool dir;
    };

    // A path given twice, empty, absolute, with an empty, "." or ".." component, or both a file
    // and a directory, throws std::invalid_argument.
    explicit StaticTree(std::vector<File> files);

    std::optional<std::string_view> file(std::string_view path) const;
    bool isDir(std::string_view path) const { return dirs_.find(path) != dirs_.end(); }
    // The directory's entries in byte order of their names; empty for a path that is no directory.
    std::vector<Entry> list(std::string_view dir) const;

private:
    std::map<std::string, std::string_view, std::less<>> files_;
    std::map<std::string, std::vector<Entry>, std::less<>> dirs_;
};

}  // namespace platform::http
