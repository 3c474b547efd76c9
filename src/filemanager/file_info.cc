#include "filemanager/file_info.h"

#include <fcntl.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cwctype>
#include <exception>
#include <numeric>
#include <thread>

#include "filemanager/utf8.h"
#include "platform/json/writer.h"

namespace filemanager {
namespace {

// Case mapping needs a UTF-8 locale; the "C" locale maps ASCII only.
locale_t utf8Locale() {
    static const locale_t loc = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

char32_t lowerRune(char32_t r) {
    locale_t loc = utf8Locale();
    return loc ? static_cast<char32_t>(::towlower_l(static_cast<wint_t>(r), loc)) : r;
}

}  // namespace

std::string modeText(mode_t mode, bool isDir, bool isSymlink) {
    std::string out = isSymlink ? "l" : isDir ? "d" : "-";
    static constexpr char kLetters[] = "rwx";
    for (int bit = 8; bit >= 0; --bit) {
        out += (mode & (1u << bit)) ? kLetters[(8 - bit) % 3] : '-';
    }
    return out;
}

namespace {

// The entry `name` in `dirFd`, from its own metadata (`own`, not following a link).
FileInfo fileInfoAt(int dirFd, std::string name, const struct stat& own, const UserDb& users) {
    FileInfo info;
    info.IsSymlink = S_ISLNK(own.st_mode);
    info.IsDir = S_ISDIR(own.st_mode);
    if (info.IsSymlink) {
        char target[4096];
        ssize_t n = ::readlinkat(dirFd, name.c_str(), target, sizeof target);
        if (n > 0) info.LinkTarget.assign(target, static_cast<size_t>(n));
        struct stat st;
        info.IsDir = ::fstatat(dirFd, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    info.Name = std::move(name);
    info.Size = own.st_size;
    info.ModTime = own.st_mtim.tv_sec;
    info.Mode = modeText(own.st_mode, info.IsDir, info.IsSymlink);
    info.Owner = users.userName(own.st_uid);
    info.Group = users.groupName(own.st_gid);
    return info;
}

}  // namespace

std::vector<FileInfo> readEntries(int dirFd, std::vector<std::string> names, const UserDb& users) {
    // Below this many entries a thread costs more than it saves.
    constexpr size_t kPerThread = 1024;
    constexpr size_t kMaxThreads = 4;
    std::vector<FileInfo> files(names.size());
    std::vector<char> found(names.size(), 0);
    auto readSlice = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            struct stat st;
            if (::fstatat(dirFd, names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            files[i] = fileInfoAt(dirFd, std::move(names[i]), st, users);
            found[i] = 1;
        }
    };
    size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    size_t slices = std::min({kMaxThreads, hardware, names.size() / kPerThread + 1});
    size_t step = (names.size() + slices - 1) / slices;
    std::vector<std::thread> workers;
    std::vector<std::exception_ptr> faults(slices);
    for (size_t s = 1; s < slices; ++s) {
        workers.emplace_back([&, s] {
            try {
                readSlice(s * step, std::min(names.size(), (s + 1) * step));
            } catch (...) {
                faults[s] = std::current_exception();
            }
        });
    }
    try {
        readSlice(0, std::min(names.size(), step));
    } catch (...) {
        faults[0] = std::current_exception();
    }
    for (std::thread& t : workers) t.join();
    for (const auto& fault : faults) {
        if (fault) std::rethrow_exception(fault);
    }
    size_t kept = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!found[i]) continue;
        if (kept != i) files[kept] = std::move(files[i]);
        ++kept;
    }
    files.resize(kept);
    return files;
}

std::string lowerName(std::string_view name) {
    std::string out(name);
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
        return out;
    }
    out.clear();
    while (!name.empty()) {
        unsigned char c = static_cast<unsigned char>(name.front());
        if (c < 0x80) {
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            name.remove_prefix(1);
            continue;
        }
        Rune r = decodeRune(name);
        appendRune(out, r.valid ? lowerRune(r.value) : kReplacementChar);
        name.remove_prefix(r.width);
    }
    return out;
}

void sortFiles(std::vector<FileInfo>& files) {
    // Lower-case each name once, not once per comparison, and move each entry
    // once: sort positions, then apply the permutation cycle by cycle.
    std::vector<std::string> keys;
    keys.reserve(files.size());
    for (const FileInfo& f : files) keys.push_back(lowerName(f.Name));
    std::vector<size_t> order(files.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (files[a].IsDir != files[b].IsDir) return files[a].IsDir;
        return keys[a] < keys[b];
    });
    for (size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        FileInfo held = std::move(files[start]);
        size_t at = start;
        while (order[at] != start) {
            size_t from = order[at];
            files[at] = std::move(files[from]);
            order[at] = at;
            at = from;
        }
        files[at] = std::move(held);
        order[at] = at;
    }
}

std::string fileListJson(const std::vector<FileInfo>& files) {
    if (files.empty()) return "null";
    std::string out;
    out.reserve(files.size() * 160);  // a typical entry
    out += '[';
    for (const FileInfo& f : files) {
        if (out.size() > 1) out += ',';
        // A record of texts, integers and booleans always encodes.
        out += platform::json::marshal(f).value_or("null");
    }
    out += ']';
    return out;
}

}  // namespace filemanager
