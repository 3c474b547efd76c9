/*
 * The constructor builds two indexes, one from file path to bytes and one from directory path to
 * its sorted entries, and the lookups only read them. Each file is entered in its parent's
 * listing, and the walk then climbs until it reaches a directory that is already linked to the
 * root.
 */
#include "platform/http/static_tree.h"

#include <algorithm>
#include <stdexcept>

namespace platform::http {
namespace {

bool validPath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    size_t start = 0;
    // The "<=" gives a trailing slash one more pass: "a/" ends with an empty part at offset 2 and
    // is refused.
    while (start <= path.size()) {
        size_t end = std::min(path.find('/', start), path.size());
        std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

StaticTree::StaticTree(std::vector<File> files) {
    // The root exists even without files. It also stops the climb below, which would otherwise
    // list the root inside itself under an empty name.
    dirs_[""];
    for (File& f : files) {
        if (!validPath(f.path)) throw std::invalid_argument("static tree: bad path \"" + f.path + "\"");
        // Every ancestor becomes a directory listing its child once.
        std::string child = f.path;
        bool dir = false;
        // For "css/a.css" the first pass lists the file in "css" and the second lists "css" in the
        // root.
        while (true) {
            size_t slash = child.rfind('/');
            std::string parent = slash == std::string::npos ? "" : child.substr(0, slash);
            std::string name = child.substr(slash == std::string::npos ? 0 : slash + 1);
            auto [it, added] = dirs_.try_emplace(parent);
            auto same = std::find_if(it->second.begin(), it->second.end(), [&](const Entry& e) { return e.name == name; });
            if (same != it->second.end()) {
                // The first pass has dir false, so a repeated path fails here. "a" followed by
                // "a/b" fails on the second pass, where "a" is already a file.
                if (!dir || !same->dir) throw std::invalid_argument("static tree: \"" + f.path + "\" clashes");
                break;
            }
            it->second.push_back({name, dir});
            // A directory that was already there has been linked to its own ancestors.
            if (!added) break;
            child = parent;
            dir = true;
        }
        // The path is moved only now, since the error messages above still use it.
        files_.emplace(std::move(f.path), f.data);
    }
    for (auto& [path, entries] : dirs_) {
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    }
}

std::optional<std::string_view> StaticTree::file(std::string_view path) const {
    auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return it->second;
}

std::vector<StaticTree::Entry> StaticTree::list(std::string_view dir) const {
    auto it = dirs_.find(dir);
    return it == dirs_.end() ? std::vector<Entry>{} : it->second;
}

}  // namespace platform::http
