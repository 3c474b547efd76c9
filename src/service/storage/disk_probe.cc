/*
 * Answers questions about block devices by scanning the text of system commands and /proc/mdstat.
 * The free functions work on text alone, while CommandProbe fetches the text and hands it to them.
 * Shared outputs are kept from the first question on, so a mount made later does not show in the
 * same probe. Most failures are not reported: they end as empty text.
 */
#include "service/storage/disk_probe.h"

#include <re2/re2.h>

#include <cctype>

#include "platform/quote.h"
#include "platform/router_file.h"
#include "service/storage/output_text.h"
#include "utils/batch.h"

namespace service {
namespace {

// Whether `word` is `name` or a partition of it: the name, "p" when it ends in a digit,
// then digits.
bool sameDevice(std::string_view word, std::string_view name) {
    if (!word.starts_with(name)) return false;
    std::string_view rest = word.substr(name.size());
    if (rest.empty()) return true;
    // After a name ending in a digit, more digits would be another device: md12 is no partition of
    // md1, but md1p2 is.
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) {
        if (rest.front() != 'p') return false;
        rest.remove_prefix(1);
    }
    // A bare "p" with no number after it is no partition.
    if (rest.empty()) return false;
    for (char c : rest) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

}  // namespace

std::string raidMemberIn(std::string_view mdstat, std::string_view name) {
    static const RE2 kArray("(md.*?):(.+)");
    std::string found;
    forEachLine(mdstat, [&](std::string_view line) {
        re2::StringPiece array, members;
        if (line.find("md") == std::string_view::npos || !RE2::PartialMatch(line, kArray, &array, &members))
            return true;
        // Each member word is a device name followed by [slot] and maybe (F) or (S).
        std::string_view rest(members.data(), members.size());
        while (!rest.empty()) {
            size_t start = rest.find_first_not_of(" \t");
            if (start == std::string_view::npos) break;
            rest.remove_prefix(start);
            std::string_view word = rest.substr(0, rest.find_first_of(" \t"));
            rest.remove_prefix(word.size());
            // Cuts "sda1[0](F)" down to "sda1". Words such as "active" and "raid1" pass through
            // the same test and simply do not match.
            if (sameDevice(word.substr(0, word.find_first_of("[(")), name)) {
                found = "Raid Member: " + std::string(array.data(), array.size());
                return false;
            }
        }
        return true;
    });
    return found;
}

std::optional<std::string> mountPointIn(std::string_view mountOutput, std::string_view name) {
    // The " on " after the name keeps sda1 from matching the line of sda10.
    std::string key = "/dev/" + std::string(name) + " on ";
    size_t at = mountOutput.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = mountOutput.substr(at + key.size());
    return std::string(rest.substr(0, rest.find(' ')));
}

std::string uuidIn(std::string_view blockInfo, std::string_view path) {
    static const RE2 kUuid("UUID=\"([^\"]*)\"");
    // The colon serves the same end: /dev/sda1 must not match /dev/sda10.
    std::string prefix = std::string(path) + ":";
    std::string uuid;
    forEachLine(blockInfo, [&](std::string_view line) {
        if (!line.starts_with(prefix)) return true;
        RE2::PartialMatch(line, kUuid, &uuid);
        // The device's line ends the search even when it holds no UUID, which leaves the result
        // empty.
        return false;
    });
    return uuid;
}

PartitionUsage usageIn(std::string_view dfOutput) {
    // The first number, the total, is matched but not captured. "/dev/sda1 1000 250 750 25%
    // /mnt/a" gives 250, 750 and 25.
    static const RE2 kNumbers("\\s+\\d+\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)\\%\\s*?");
    PartitionUsage u;
    forEachLine(dfOutput, [&](std::string_view line) {
        if (!line.starts_with("/dev/")) return true;
        RE2::PartialMatch(line, kNumbers, &u.usedKiB, &u.availableKiB, &u.percent);
        return false;
    });
    return u;
}

bool CommandProbe::readOnly(const std::string& mountPoint) {
    std::string probe = platform::shellQuote(mountPoint + "/.readonly_test");
    // Any failure of touch counts as read-only, a missing directory included. Nothing was created
    // then, so there is nothing to remove.
    if (utils::BatchRun(ctx_, {"touch " + probe}, 0)) return true;
    (void)utils::BatchRun(ctx_, {"rm -f " + probe}, 0);
    return false;
}

std::string CommandProbe::raidMember(const std::string& name) {
    // A missing file is stored as empty text, so it is not tried again for the next device.
    if (!mdstat_) mdstat_ = platform::readRouterFile("/proc/mdstat").value_or("");
    return raidMemberIn(*mdstat_, name);
}

std::string CommandProbe::mountPoint(const std::string& name) {
    // The command's error is dropped; without usable output the answer falls through to the RAID
    // text.
    if (!mounts_) mounts_ = utils::BatchOutput(ctx_, {"mount"}, 0).first;
    if (auto dir = mountPointIn(*mounts_, name)) return *dir;
    return raidMember(name);
}

std::string CommandProbe::uuidOf(const std::string& path) {
    if (!blockInfo_) blockInfo_ = utils::BatchOutput(ctx_, {"block info"}, 0).first;
    return uuidIn(*blockInfo_, path);
}

PartitionUsage CommandProbe::usage(const std::string& name) {
    // Differs for each device, so it is run anew each time.
    return usageIn(utils::BatchOutput(ctx_, {"df " + platform::shellQuote("/dev/" + name)}, 0).first);
}

std::string isRaidMember(std::string_view name) {
    return raidMemberIn(platform::readRouterFile("/proc/mdstat").value_or(""), name);
}

}  // namespace service
