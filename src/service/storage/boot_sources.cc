/*
 * Finds the devices the router runs from by two separate routes. One asks findmnt for the source
 * text of fixed directories and of the container data root. The other runs no command: it reads
 * the mount table, follows device numbers through /sys to kernel names, and recurses through loop
 * devices to the file system holding their backing file. Both describe the moment of the call, as
 * nothing is cached.
 */
#include "service/storage/boot_sources.h"

#include <unistd.h>

#include <map>

#include "platform/quote.h"
#include "platform/router_file.h"
#include "platform/sysroot.h"
#include "service/core/exists.h"
#include "service/storage/output_text.h"
#include "platform/strings.h"
#include "utils/batch.h"

namespace service {
namespace {

// findmnt's SOURCE of the file system holding `dir`; empty on failure.
std::string sourceOf(const platform::Context& ctx, const std::string& dir) {
    // The second line is taken because findmnt prints a header first; -v drops a bracketed
    // subdirectory, as in "/dev/sda1[/data]", from the source.
    auto [out, err] =
        utils::BatchOutput(ctx, {"findmnt -T " + platform::shellQuote(dir) + " -v -o SOURCE|sed -n 2p"}, 0);
    return err ? std::string() : platform::withoutLineFeeds(out);
}

bool isOctal(char c) { return c >= '0' && c <= '7'; }

// /proc/self/mountinfo escapes blanks and a few others as \ooo.
std::string unescapeOctal(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The length check guarantees three characters after the backslash. "\040" gives 0 * 64 +
        // 4 * 8 + 0 = 32, a blank; a backslash without three octal digits is copied as it is.
        if (s[i] == '\\' && i + 4 <= s.size() && isOctal(s[i + 1]) && isOctal(s[i + 2]) && isOctal(s[i + 3])) {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Mount point to device number ("8:2"); a later mount on the same point hides the earlier.
std::map<std::string, std::string> mountNumbers() {
    std::map<std::string, std::string> out;
    std::string text = platform::readRouterFile("/proc/self/mountinfo").value_or("");
    forEachLine(text, [&](std::string_view line) {
        // id parent major:minor root mountpoint ...
        std::string_view fields[5];
        // "36 35 8:2 / /mnt/a rw" yields "8:2" as field 2 and "/mnt/a" as field 4; the rest of the
        // line is not split.
        size_t n = 0;
        while (n < 5 && !line.empty()) {
            size_t blank = line.find(' ');
            fields[n++] = line.substr(0, blank);
            line.remove_prefix(blank == std::string_view::npos ? line.size() : blank + 1);
        }
        if (n == 5) out[unescapeOctal(fields[4])] = std::string(fields[2]);
        return true;
    });
    return out;
}

std::string baseName(std::string_view path) {
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string readLink(const std::string& routerPath) {
    std::string target(4096, '\0');
    ssize_t n = ::readlink(platform::sysPath(routerPath).c_str(), target.data(), target.size());
    if (n <= 0) return {};
    // readlink reports a length and adds no terminator, so the buffer is cut to the bytes written.
    target.resize(static_cast<size_t>(n));
    return target;
}

// The mount whose point is the longest leading part of `path`.
std::string numberOfFile(const std::map<std::string, std::string>& mounts, const std::string& path) {
    std::string best, number;
    for (const auto& [dir, num] : mounts) {
        // The character after dir must be a slash, so "/mnt/ab" is not under "/mnt/a"; "/" already
        // ends in one.
        bool under = path.starts_with(dir) && (dir == "/" || path.size() == dir.size() || path[dir.size()] == '/');
        if (under && dir.size() >= best.size()) {
            best = dir;
            number = num;
        }
    }
    return number;
}

void addDevice(const std::map<std::string, std::string>& mounts, const std::string& number, int depth,
               std::set<std::string>& names) {
    // Loop files can be nested, so the recursion is cut off after depths 0 to 4.
    if (number.empty() || depth > 4) return;
    std::string link = readLink("/sys/dev/block/" + number);
    if (link.empty()) return;  // not a block device: tmpfs, overlay, ...
    std::string name = baseName(link);
    names.insert(name);
    if (Exists("/sys/class/block/" + name + "/partition")) {
        // A partition's link ends in its disk and itself: ".../sda/sda2" adds "sda" next to
        // "sda2".
        names.insert(baseName(std::string_view(link).substr(0, link.rfind('/'))));
    }
    if (name.starts_with("loop")) {
        auto backing = platform::readRouterFile("/sys/block/" + name + "/loop/backing_file");
        if (backing) addDevice(mounts, numberOfFile(mounts, platform::withoutLineFeeds(*backing)), depth + 1, names);
    }
}

}  // namespace

std::vector<std::string> getBootParts(const platform::Context& ctx) {
    std::vector<std::string> parts;
    for (const char* dir : {"/overlay", "/rom", "/boot", "/"}) {
        auto [out, err] = utils::BatchOutput(ctx, {std::string("findmnt -T ") + dir + "  -o SOURCE|sed -n 2p"}, 0);
        // A skipped lookup shifts the later entries, so a position does not identify its
        // directory.
        if (!err) parts.push_back(platform::withoutLineFeeds(out));
    }
    return parts;
}

std::string getDockerPart(const platform::Context& ctx) {
    auto [root, err] = utils::BatchOutput(ctx, {"uci get dockerd.globals.data_root"}, 0);
    root = platform::withoutLineFeeds(root);
    if (err || root.empty()) return "NOTFOUND";
    std::string source = sourceOf(ctx, root);
    if (source.empty()) return "NOTFOUND";
    constexpr std::string_view kOverlay = "overlayfs:";
    // "overlayfs:/overlay" is no device, so the lookup is repeated for "/overlay"; if that gives
    // nothing, the overlay text itself is returned.
    if (source.starts_with(kOverlay)) {
        std::string under = sourceOf(ctx, source.substr(kOverlay.size()));
        if (!under.empty()) return under;
    }
    return source;
}

std::set<std::string> systemDeviceNames() {
    auto mounts = mountNumbers();
    std::set<std::string> names;
    for (const char* dir : {"/", "/rom", "/overlay", "/boot"}) {
        auto it = mounts.find(dir);
        if (it != mounts.end()) addDevice(mounts, it->second, 0, names);
    }
    return names;
}

}  // namespace service
