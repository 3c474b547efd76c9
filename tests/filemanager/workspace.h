// A work directory with user and group databases in a fixture tree, and
// request forms built the way the page sends them.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "filemanager/options.h"
#include "filemanager/reply.h"
#include "platform/form/form.h"
#include "support/fixture_tree.h"

namespace filemanager::testing {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Pairs keep their order and duplicates, and a byte outside letters, digits and "-_.~" becomes a
// percent sign with two hex digits: {{"a b", ""}, {"c", "/"}} gives "a%20b=&c=%2F".
inline std::string urlEncode(const Pairs& pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        if (!out.empty()) out += '&';
        for (const std::string* s : {&key, &value}) {
            // Reading bytes as unsigned keeps isalnum within its defined range and lets byte 0xC3
            // print as %C3 instead of a negative number.
            for (unsigned char c : *s) {
                if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
                    out += static_cast<char>(c);
                } else {
                    out += fmt::format("%{:02X}", c);
                }
            }
            // Comparing addresses tells the key from the value even when their texts are equal. An
            // empty value still leaves "key=".
            if (s == &key) out += '=';
        }
    }
    return out;
}

// A URL-encoded body, as the page posts most values.
inline platform::form::Form postForm(const Pairs& pairs) {
    platform::io::StringReader body(urlEncode(pairs));
    return platform::form::Form::parse("application/x-www-form-urlencoded", "", body);
}

inline platform::form::Form queryForm(const Pairs& pairs) { return platform::form::Form::fromQuery(urlEncode(pairs)); }

class Workspace {
public:
    Workspace() {
        // alice belongs to staff through the primary gid 1000 and to wheel through the member
        // list, so both kinds of membership are present.
        tree.write("/etc/passwd",
                   "root:x:0:0:root:/root:/bin/ash\n"
                   "alice:x:1000:1000:Alice:/home/alice:/bin/sh\n");
        tree.write("/etc/group", "root:x:0:\nstaff:x:1000:\nwheel:x:1001:alice\n");
        opts.dir = tree.path("/work");
        std::filesystem::create_directories(opts.dir);
    }

    std::string path(const std::string& rel) const { return opts.dir + "/" + rel; }
    void write(const std::string& rel, std::string_view content, unsigned mode = 0644) const {
        tree.write("/work/" + rel, content, mode);
    }
    std::string read(const std::string& rel) const { return tree.read("/work/" + rel); }
    void mkdir(const std::string& rel) const { std::filesystem::create_directories(path(rel)); }
    // lstat looks at the entry itself, so a symlink with a missing target still counts as
    // existing.
    bool exists(const std::string& rel) const {
        struct stat st;
        return ::lstat(path(rel).c_str(), &st) == 0;
    }
    // Keeps the permission, setuid, setgid and sticky bits, so 0100644 reads as 0644. A missing
    // path gives 0, the same as an entry with no bits set.
    unsigned mode(const std::string& rel) const {
        struct stat st;
        return ::lstat(path(rel).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    testsupport::FixtureTree tree;
    Options opts;
};

inline void expectReply(const Reply& reply, int status, std::string_view body) {
    EXPECT_EQ(reply.status, status);
    EXPECT_EQ(reply.body, body);
}

}  // namespace filemanager::testing
