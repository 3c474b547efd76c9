/*
 * Rebuilds the mdadm package's array list, either from the arrays now running or from the RAID
 * members found on the block devices. Both ways clear the old sections, add one section per array
 * through uci, and end in commitArrays, which saves the list and calls the service. An error on
 * the way returns before that commit. RaidAutoFix looks for members before clearing, so finding
 * none leaves the list untouched.
 */
#include "service/storage/raid_config.h"

#include <fmt/core.h>
#include <re2/re2.h>

#include <algorithm>
#include <cstdio>

#include "platform/quote.h"
#include "service/storage/output_text.h"
#include "service/storage/raid_list.h"
#include "uci/tree.h"
#include "utils/batch.h"

namespace service {
namespace {

using platform::Error;

// The array list is saved or the rewrite failed; how the service's own start or enable ends
// is not this rewrite's outcome, so its result stays ignored.
Error commitArrays(const platform::Context& ctx, const char* serviceLine) {
    // The commit must come before the service line, since the service is to work from the saved
    // list.
    if (utils::BatchRun(ctx, {"uci commit mdadm"}, 0)) return Error("添加mdadm配置失败");
    (void)utils::BatchRun(ctx, {serviceLine}, 0);
    return {};
}

// The list is always written whole: every array section goes first.
Error clearArrays(const platform::Context& ctx) {
    if (uci::LoadConfig("mdadm", true)) return Error("获取mdadm配置文件失败");
    auto sections = uci::GetSections("mdadm", "array").value_or(std::vector<std::string>{});
    // Deleting section 0 moves the others down, so index 0 is right each time and the loop only
    // has to run once per section.
    for (size_t i = 0; i < sections.size(); ++i)
        if (utils::BatchRun(ctx, {"uci del mdadm.@array[0]"}, 0)) return Error("删除mdadm配置失败");
    return {};
}

Error addArray(const platform::Context& ctx, const std::string& device, const std::string& uuid) {
    // Index -1 means the last section, the one just added, so the three commands depend on their
    // order and stop at the first failure.
    if (utils::BatchRun(ctx,
                        {utils::kStopOnFailure, "uci add mdadm array",
                         "uci set " + platform::shellQuote("mdadm.@array[-1].device=" + device),
                         "uci set " + platform::shellQuote("mdadm.@array[-1].uuid=" + uuid)},
                        0))
        return Error("添加mdadm配置失败");
    return {};
}

// Ends with a line on standard output, as the service's log shows it, written now: a
// buffered line would show only when the service ends.
Error failPrinted(const char* message) {
    fmt::print("{}\n", message);
    std::fflush(stdout);
    return Error(message);
}

}  // namespace

std::vector<std::string> raidMemberUuids(std::string_view blockInfo) {
    static const RE2 kMember("(^|\\s)TYPE=\"linux_raid_member\"(\\s|$)");
    // The word boundary keeps PARTUUID="..." from being read as the member's UUID.
    static const RE2 kUuid("\\bUUID=\"([0-9A-Fa-f-]+)\"");
    std::vector<std::string> uuids;
    forEachLine(blockInfo, [&](std::string_view line) {
        std::string uuid;
        if (RE2::PartialMatch(line, kMember) && RE2::PartialMatch(line, kUuid, &uuid)) uuids.push_back(uuid);
        return true;
    });
    // Members of one array carry the same UUID. Sorting puts equal ones side by side, which
    // std::unique needs to drop the repeats.
    std::sort(uuids.begin(), uuids.end());
    uuids.erase(std::unique(uuids.begin(), uuids.end()), uuids.end());
    static const RE2 kForm("([0-9A-Fa-f]{8})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{12})");
    std::vector<std::string> out;
    for (const auto& u : uuids) {
        std::string a, b, c, d, e;
        if (!RE2::FullMatch(u, kForm, &a, &b, &c, &d, &e)) continue;
        std::string digits = a + b + c + d + e;
        // Regroups the digits by eight: 01234567-89ab-cdef-0123-456789abcdef becomes
        // 01234567:89abcdef:01234567:89abcdef.
        out.push_back(digits.substr(0, 8) + ":" + digits.substr(8, 8) + ":" + digits.substr(16, 8) + ":" +
                      digits.substr(24, 8));
    }
    return out;
}

Error gen_mdadm_config(const platform::Context& ctx) {
    if (auto e = clearArrays(ctx)) return e;
    auto [scan, e] = utils::BatchOutput(ctx, {"mdadm -Ds"}, 0);
    if (e) return Error("mdadm -Ds 命令出错");
    // From "ARRAY /dev/md0 metadata=1.2 UUID=a:b:c:d" this takes /dev/md0 and a:b:c:d; lines of
    // another form are passed over.
    static const RE2 kArray("^ARRAY ([^\\s]+).* UUID=([^\\s]+)");
    Error failed;
    forEachLine(scan, [&](std::string_view line) {
        std::string device, uuid;
        if (RE2::PartialMatch(line, kArray, &device, &uuid)) failed = addArray(ctx, device, uuid);
        // Stops at the first section that cannot be added, so its error is not overwritten by a
        // later line.
        return !failed;
    });
    if (failed) return failed;
    return commitArrays(ctx, "/etc/init.d/mdadm enable");
}

Error RaidAutoFix(const platform::Context& ctx) {
    auto [info, err, e] = utils::BatchOutErr(ctx, {"block info"}, 0);
    if (e) return failPrinted("获取raid分区信息失败");
    auto uuids = raidMemberUuids(info);
    if (uuids.empty()) return failPrinted("没有raid分区");
    if (auto cleared = clearArrays(ctx)) return cleared;
    int next = 0;
    for (const auto& uuid : uuids) {
        int n = findFreeMd(next);
        // With no free number left, the arrays added so far are still committed.
        if (n < 0) break;
        if (auto added = addArray(ctx, "/dev/md" + std::to_string(n), uuid)) return added;
        // The numbers given out here are not yet in use by running arrays, so the search has to
        // move past each one or two UUIDs could share a device.
        next = n + 1;
    }
    return commitArrays(ctx, "/etc/init.d/mdadm restart");
}

}  // namespace service
