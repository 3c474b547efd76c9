// Owner and group names from /etc/passwd and /etc/group, read as files (under
// the system root) rather than through NSS, once per request that needs them.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace filemanager {

class UserDb {
public:
    // A database that cannot be read gives an empty table.
    static UserDb load();

    // The name of the id, or the id in decimal when it has none.
    std::string userName(uid_t uid) const { return users_.name(uid); }
    std::string groupName(gid_t gid) const { return groups_.name(gid); }
    // Lookups by name only: a number is not taken for an id.
    std::optional<uid_t> userId(std::string_view name) const { return users_.id(name); }
    std::optional<gid_t> groupId(std::string_view name) const { return groups_.id(name); }

    struct Table {
        std::unordered_map<unsigned, std::string> names;
        std::unordered_map<std::string, unsigned> ids;
        std::string name(unsigned id) const;
        std::optional<unsigned> id(std::string_view name) const;
        // Lines of "name:x:id:...", at least `minFields` fields; the first entry of a name or id counts.
        static Table parse(std::string_view text, size_t minFields);
    };

private:
    Table users_;
    Table groups_;
};

}  // namespace filemanager
