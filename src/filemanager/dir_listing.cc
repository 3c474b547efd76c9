#include "filemanager/dir_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "filemanager/file_info.h"
#include "platform/json/writer.h"

namespace filemanager {
namespace {

// Below this many entries a thread costs more than it saves.
constexpr size_t kPerThread = 256;
constexpr size_t kMaxThreads = 4;
// A record's bytes besides its texts: keys, numbers, booleans, the mode.
constexpr size_t kRecordBytes = 128;

// One entry's own metadata; its texts lie in its slice's text.
struct Entry {
    size_t name;  // index in the names
    bool isDir;
    bool isSymlink;
    mode_t mode;
    uid_t uid;
    gid_t gid;
    int64_t size;
    int64_t modTime;
    size_t keyAt, keySize;    // the name lower-cased
    size_t linkAt, linkSize;  // a link's target text
};

// One thread's share of the entries, and their texts back to back.
struct Slice {
    std::string text;
    std::vector<Entry> entries;
};

// Reads the names [begin, end): one metadata call per entry, two more for a link.
void readSlice(int dirFd, const DirNames& names, size_t begin, size_t end, Slice& out) {
    out.entries.reserve(end - begin);
    for (size_t i = begin; i < end; ++i) {
        const char* name = names.cString(i);
        struct stat st;
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        Entry e{i,          S_ISDIR(st.st_mode), S_ISLNK(st.st_mode), st.st_mode, st.st_uid, st.st_gid,
                st.st_size, st.st_mtim.tv_sec,   out.text.size(),     0,          0,         0};
        appendLower(out.text, names[i]);
        e.keySize = out.text.size() - e.keyAt;
        e.linkAt = out.text.size();
        if (e.isSymlink) {
            char target[4096];
            ssize_t n = ::readlinkat(dirFd, name, target, sizeof target);
            if (n > 0) out.text.append(target, static_cast<size_t>(n));
            struct stat to;
            e.isDir = ::fstatat(dirFd, name, &to, 0) == 0 && S_ISDIR(to.st_mode);
        }
        e.linkSize = out.text.size() - e.linkAt;
        out.entries.push_back(e);
    }
}

// Large directories are read in parallel slices, since one metadata call per
// entry dominates a listing.
std::vector<Slice> readAll(int dirFd, const DirNames& names) {
    size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    size_t count = std::min({kMaxThreads, hardware, names.size() / kPerThread + 1});
    size_t step = (names.size() + count - 1) / count;
    std::vector<Slice> slices(count);
    std::vector<std::exception_ptr> faults(count);
    auto run = [&](size_t s) {
        try {
            readSlice(dirFd, names, std::min(names.size(), s * step), std::min(names.size(), (s + 1) * step),
                      slices[s]);
        } catch (...) {
            faults[s] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    size_t started = 1;
    // Out of threads is no reason to fail a listing: what no thread took is read here.
    try {
        for (; started < count; ++started) workers.emplace_back(run, started);
    } catch (const std::system_error&) {
    }
    for (size_t s = started; s < count; ++s) run(s);
    run(0);
    for (std::thread& t : workers) t.join();
    for (const auto& fault : faults) {
        if (fault) std::rethrow_exception(fault);
    }
    return slices;
}

struct Listed {
    bool isDir;
    std::string_view key;
    const Entry* entry;
    const Slice* slice;
};

}  // namespace

std::string listingJson(int dirFd, const DirNames& names, const UserDb& users) {
    std::vector<Slice> slices = readAll(dirFd, names);
    std::vector<Listed> listed;
    listed.reserve(names.size());
    size_t textBytes = 0;
    for (const Slice& s : slices) {
        textBytes += s.text.size();
        for (const Entry& e : s.entries)
            listed.push_back({e.isDir, std::string_view(s.text).substr(e.keyAt, e.keySize), &e, &s});
    }
    if (listed.empty()) return "null";
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        if (a.isDir != b.isDir) return a.isDir;
        return a.key < b.key;
    });

    // Each record straight into the reply, in order. One FileInfo serves every
    // entry, so its texts keep their storage; owner and group names are looked
    // up again only when the id differs from the entry before.
    std::string out;
    out.reserve(textBytes + listed.size() * kRecordBytes + 2);
    FileInfo info;
    std::optional<uid_t> uid;
    std::optional<gid_t> gid;
    out += '[';
    for (const Listed& l : listed) {
        const Entry& e = *l.entry;
        if (out.size() > 1) out += ',';
        info.Name.assign(names[e.name]);
        info.Size = e.size;
        info.ModTime = e.modTime;
        info.IsDir = e.isDir;
        info.IsSymlink = e.isSymlink;
        info.LinkTarget.assign(l.slice->text, e.linkAt, e.linkSize);
        info.Mode = modeText(e.mode, e.isDir, e.isSymlink);
        if (uid != e.uid) {
            uid = e.uid;
            info.Owner = users.userName(e.uid);
        }
        if (gid != e.gid) {
            gid = e.gid;
            info.Group = users.groupName(e.gid);
        }
        // A record of texts, integers and booleans always encodes.
        (void)platform::json::marshalAppend(out, info);
    }
    out += ']';
    return out;
}

}  // namespace filemanager
