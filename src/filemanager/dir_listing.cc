#include "filemanager/dir_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <thread>
#include <vector>

#include "filemanager/file_info.h"
#include "platform/json/writer.h"

namespace filemanager {
namespace {

// Below this many entries a thread costs more than it saves.
constexpr size_t kPerThread = 1024;
constexpr size_t kMaxThreads = 4;
// Room reserved per entry for its record, so a slice's text rarely grows.
constexpr size_t kTypicalEntryBytes = 160;

// Where one entry's sort key and record lie in its slice's texts.
struct Encoded {
    bool isDir;
    size_t keyAt, keySize;
    size_t jsonAt, jsonSize;
};

// One thread's share of the listing: each entry's lower-cased name and JSON
// record, back to back in two texts.
struct Slice {
    std::string keys;
    std::string json;
    std::vector<Encoded> entries;
};

// Reads and encodes the names [begin, end). One FileInfo serves every entry, so
// its texts keep their storage; owner and group names are copied in only when
// the id differs from the entry before.
void encodeSlice(int dirFd, const DirNames& names, size_t begin, size_t end, const UserDb& users, Slice& out) {
    out.entries.reserve(end - begin);
    out.json.reserve((end - begin) * kTypicalEntryBytes);
    FileInfo info;
    std::optional<uid_t> uid;
    std::optional<gid_t> gid;
    for (size_t i = begin; i < end; ++i) {
        const char* name = names.cString(i);
        struct stat st;
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        info.IsSymlink = S_ISLNK(st.st_mode);
        info.IsDir = S_ISDIR(st.st_mode);
        info.LinkTarget.clear();
        if (info.IsSymlink) {
            char target[4096];
            ssize_t n = ::readlinkat(dirFd, name, target, sizeof target);
            if (n > 0) info.LinkTarget.assign(target, static_cast<size_t>(n));
            struct stat to;
            info.IsDir = ::fstatat(dirFd, name, &to, 0) == 0 && S_ISDIR(to.st_mode);
        }
        info.Name.assign(names[i]);
        info.Size = st.st_size;
        info.ModTime = st.st_mtim.tv_sec;
        info.Mode = modeText(st.st_mode, info.IsDir, info.IsSymlink);
        if (uid != st.st_uid) {
            uid = st.st_uid;
            info.Owner = users.userName(st.st_uid);
        }
        if (gid != st.st_gid) {
            gid = st.st_gid;
            info.Group = users.groupName(st.st_gid);
        }
        Encoded e{info.IsDir, out.keys.size(), 0, out.json.size(), 0};
        appendLower(out.keys, names[i]);
        // A record of texts, integers and booleans always encodes.
        out.json += platform::json::marshal(info).value_or("null");
        e.keySize = out.keys.size() - e.keyAt;
        e.jsonSize = out.json.size() - e.jsonAt;
        out.entries.push_back(e);
    }
}

// Large directories are read in parallel slices, since one metadata call per
// entry dominates a listing.
std::vector<Slice> encodeAll(int dirFd, const DirNames& names, const UserDb& users) {
    size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    size_t count = std::min({kMaxThreads, hardware, names.size() / kPerThread + 1});
    size_t step = (names.size() + count - 1) / count;
    std::vector<Slice> slices(count);
    std::vector<std::exception_ptr> faults(count);
    auto run = [&](size_t s) {
        try {
            encodeSlice(dirFd, names, std::min(names.size(), s * step), std::min(names.size(), (s + 1) * step), users,
                        slices[s]);
        } catch (...) {
            faults[s] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    for (size_t s = 1; s < count; ++s) workers.emplace_back(run, s);
    run(0);
    for (std::thread& t : workers) t.join();
    for (const auto& fault : faults) {
        if (fault) std::rethrow_exception(fault);
    }
    return slices;
}

}  // namespace

std::string listingJson(int dirFd, const DirNames& names, const UserDb& users) {
    std::vector<Slice> slices = encodeAll(dirFd, names, users);
    struct Listed {
        bool isDir;
        std::string_view key;
        std::string_view json;
    };
    std::vector<Listed> listed;
    listed.reserve(names.size());
    size_t bytes = 0;
    for (const Slice& s : slices) {
        for (const Encoded& e : s.entries) {
            listed.push_back({e.isDir, std::string_view(s.keys).substr(e.keyAt, e.keySize),
                              std::string_view(s.json).substr(e.jsonAt, e.jsonSize)});
            bytes += e.jsonSize;
        }
    }
    if (listed.empty()) return "null";
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        if (a.isDir != b.isDir) return a.isDir;
        return a.key < b.key;
    });
    // The records, a comma between each two, the brackets and the line feed.
    std::string out;
    out.reserve(bytes + listed.size() + 2);
    out += '[';
    for (const Listed& l : listed) {
        if (out.size() > 1) out += ',';
        out += l.json;
    }
    out += ']';
    return out;
}

}  // namespace filemanager
