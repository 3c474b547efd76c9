/*
 * Turns the text of /proc/mdstat and `mdadm -D` into array records. parseMdstat does the reading
 * for both users: mdstatArray picks the one array a request names, and RaidGetList joins each
 * array with its partition table and the "State" of its detail. Nothing is cached, so each call
 * sees the arrays as they are at that moment.
 */
#include "service/storage/raid_list.h"

#include <re2/re2.h>

#include "platform/quote.h"
#include "platform/router_file.h"
#include "service/core/exists.h"
#include "service/storage/output_text.h"
#include "service/storage/parted_info.h"
#include "utils/batch.h"
#include "utils/match.h"

namespace service {
namespace {

// Splits on runs of whitespace and yields no empty words: " a  b " gives "a" and "b".
std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    while (true) {
        size_t start = s.find_first_not_of(" \t\r\n\f\v");
        if (start == std::string_view::npos) return out;
        s.remove_prefix(start);
        size_t end = s.find_first_of(" \t\r\n\f\v");
        out.emplace_back(s.substr(0, end));
        if (end == std::string_view::npos) return out;
        s.remove_prefix(end);
    }
}

}  // namespace

// Must match in full, so a partition such as /dev/md0p1 or a named array under /dev/md/ is
// refused.
bool isArrayPath(const std::string& path) {
    static const RE2 kArrayPath("^/dev/md\\d+$");
    return RE2::FullMatch(path, kArrayPath);
}

// "md0 : active raid1 sdb1[1] sda1[0]" gives name md0, active "active", level "raid1" and members
// /dev/sdb1 and /dev/sda1. Lines that do not start with md<N> are skipped.
std::vector<MdstatArray> parseMdstat(std::string_view mdstat) {
    static const RE2 kArray("^(md\\d+) : (.+)");
    static const RE2 kMember("^(\\S+)\\[\\d+\\]");
    std::vector<MdstatArray> out;
    forEachLine(mdstat, [&](std::string_view line) {
        MdstatArray a;
        std::string description;
        if (!RE2::PartialMatch(line, kArray, &a.name, &description)) return true;
        auto w = words(description);
        // Member words are rewritten in place, so the positional copy into members below already
        // holds device paths. A trailing mark is dropped with the index: "sdb1[1](F)" becomes
        // "/dev/sdb1".
        for (auto& word : w) {
            std::string device;
            if (!RE2::PartialMatch(word, kMember, &device)) continue;
            word = "/dev/" + device;
            a.devices.push_back(word);
        }
        // Read-only marks stand between the state and the level: "active (auto-read-only) raid1".
        while (w.size() > 1 && w[1].starts_with('(') && w[1].ends_with(')')) w.erase(w.begin() + 1);
        if (!w.empty()) a.active = w[0];
        // An inactive array's line has no level word, so its second word would be a device.
        a.level = a.active == "active" ? (w.size() > 1 ? w[1] : std::string()) : "-";
        if (w.size() > 2) a.members.assign(w.begin() + 2, w.end());
        // The progress bar stands on a later line than the array's, so the whole text is searched
        // again. The leading newline and the " :" pin the name: md1 does not match md11. From
        // "[==>....]  recovery = 12.6%" the group takes "recovery = 12.6%".
        auto progress = utils::matchStringOnce(mdstat, "\n" + a.name + " :.*?\n.*?\n\\s+\\[[=>\\.]+?\\]\\s+(.*)");
        if (!progress.empty()) a.rebuildStatus = progress[1];
        out.push_back(std::move(a));
        return true;
    });
    return out;
}

// The split is at the last " : " of a line, and colons without blanks around them, as in a time of
// day, do not split. Leading blanks are dropped from the key, while trailing ones stay in the
// value.
std::map<std::string, std::string> parseMdDetail(std::string_view detail) {
    static const RE2 kLine("^\\s*(.+) : (.+)");
    std::map<std::string, std::string> out;
    forEachLine(detail, [&](std::string_view line) {
        std::string key, value;
        if (RE2::PartialMatch(line, kLine, &key, &value) && !key.empty()) out[key] = value;
        return true;
    });
    return out;
}

std::map<std::string, std::string> mddetail(const platform::Context& ctx, const std::string& path) {
    if (!isArrayPath(path)) return {};
    // The command's error is dropped: a failed mdadm gives an empty map or whatever lines it
    // printed.
    return parseMdDetail(utils::BatchOutput(ctx, {"mdadm -D " + platform::shellQuote(path)}, 0).first);
}

platform::Result<MdstatArray> mdstatArray(const std::string& path) {
    if (!isArrayPath(path)) return platform::fail("invalid raid path");
    auto mdstat = platform::readRouterFile("/proc/mdstat");
    if (!mdstat) return platform::fail("读取raid配置文件失败");
    for (auto& a : parseMdstat(*mdstat))
        if ("/dev/" + a.name == path) return std::move(a);
    return platform::fail("invalid raid path");
}

// Nothing is reserved: the number is free only until some array takes it. A start above 126 gives
// -1.
int findFreeMd(int start) {
    for (int n = start; n <= 126; ++n) {
        if (!Exists("/dev/md" + std::to_string(n))) return n;
    }
    return -1;
}

platform::Result<std::vector<models::NasDiskInfo>> RaidGetList(const platform::Context& ctx) {
    auto mdstat = platform::readRouterFile("/proc/mdstat");
    if (!mdstat) return platform::fail("读取raid配置文件失败");
    std::vector<models::NasDiskInfo> out;
    for (auto& a : parseMdstat(*mdstat)) {
        // The partition reading comes first because the mdstat values below overwrite its name,
        // path and level.
        auto d = getPartedInfo(ctx, a.name, false);
        d.Level = a.level;
        d.Active = a.active;
        d.Name = a.name;
        d.Path = "/dev/" + a.name;
        d.Members = std::move(a.members);
        auto detail = mddetail(ctx, d.Path);
        // Without a "State" line the status stays as getPartedInfo left it.
        if (auto it = detail.find("State"); it != detail.end()) d.Status = it->second;
        d.RebuildStatus = a.rebuildStatus;
        if (d.Childrens) {
            for (auto& p : *d.Childrens) p.SecStart = p.SecEnd = 0;
        }
        out.push_back(std::move(d));
    }
    return out;
}

platform::Result<models::RaidListResponse> RaidGetListResponse(const platform::Context& ctx) {
    auto arrays = RaidGetList(ctx);
    if (!arrays) return platform::fail(arrays.error());
    models::RaidListResponse reply{.Result = models::RaidListResponseResult{}};
    // With no arrays, Disks is left as constructed instead of being assigned an empty list.
    if (!arrays->empty()) reply.Result->Disks = std::move(*arrays);
    return reply;
}

}  // namespace service
