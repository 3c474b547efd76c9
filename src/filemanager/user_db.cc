/*
 * Parses the account files into two hash maps per table, id to name and name to id. load() reads
 * each file whole and splits it into lines and fields once; lookups after that touch only memory.
 */
#include "filemanager/user_db.h"

#include <fcntl.h>

#include <charconv>
#include <vector>

#include "filemanager/file_system.h"
#include "platform/sysroot.h"

namespace filemanager {
namespace {

constexpr size_t kMaxDbBytes = 4 << 20;

// Empty text stands for a failed open or read as well as for an empty file, so parsing then yields
// no entries.
std::string readDb(const char* path) {
    UniqueFd fd(::open(platform::sysPath(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return {};
    auto text = readAtMost(fd.get(), kMaxDbBytes);
    return text ? *text : std::string();
}

}  // namespace

UserDb UserDb::load() {
    UserDb db;
    // A passwd line may lack its seventh field, the shell; a group line with no members still has
    // four, the last one empty.
    db.users_ = Table::parse(readDb("/etc/passwd"), 6);
    db.groups_ = Table::parse(readDb("/etc/group"), 4);
    return db;
}

std::string UserDb::Table::name(unsigned id) const {
    auto it = names.find(id);
    return it == names.end() ? std::to_string(id) : it->second;
}

std::optional<unsigned> UserDb::Table::id(std::string_view name) const {
    auto it = ids.find(std::string(name));
    if (it == ids.end()) return std::nullopt;
    return it->second;
}

UserDb::Table UserDb::Table::parse(std::string_view text, size_t minFields) {
    Table table;
    while (!text.empty()) {
        size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        // The last line may lack its newline; clearing the text then ends the loop.
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        std::vector<std::string_view> fields;
        for (size_t start = 0;;) {
            size_t colon = line.find(':', start);
            fields.push_back(line.substr(start, colon - start));
            if (colon == std::string_view::npos) break;
            start = colon + 1;
        }
        // "+" and "-" lines are NIS hooks, not entries.
        if (fields.size() < minFields || fields[0].empty() || fields[0][0] == '#' || fields[0][0] == '+' ||
            fields[0][0] == '-') {
            continue;
        }
        // The whole field must be a decimal number that fits: "", "-1", "10a" and "4294967296"
        // drop the line.
        unsigned id;
        auto [end, ec] = std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), id);
        if (ec != std::errc() || end != fields[2].data() + fields[2].size()) continue;
        // emplace keeps an existing key. After "root:x:0:" and then "toor:x:0:", id 0 stays
        // "root", yet both names map to 0.
        table.names.emplace(id, std::string(fields[0]));
        table.ids.emplace(std::string(fields[0]), id);
    }
    return table;
}

}  // namespace filemanager
