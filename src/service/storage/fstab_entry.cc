#include "service/storage/fstab_entry.h"

#include <optional>
#include <vector>

#include "platform/quote.h"
#include "platform/strings.h"
#include "service/core/startup.h"
#include "uci/tree.h"
#include "utils/batch.h"
#include "utils/uci_section.h"

namespace service {
namespace {

constexpr int kCommitSeconds = 60;

// The mount sections as uci paths may name them: a name the file holds that is no plain
// UCI name (a dot or "=" would change the path) is addressed by its place instead.
std::vector<std::string> mountSections() {
    if (uci::LoadConfig("fstab", true)) return {};
    auto names = uci::GetSections("fstab", "mount").value_or(std::vector<std::string>{});
    for (size_t i = 0; i < names.size(); ++i) {
        if (!names[i].starts_with('@') && !utils::isUciName(names[i])) names[i] = uci::selectorName("mount", i);
    }
    return names;
}

std::string uciSet(const std::string& section, const std::string& option, const std::string& value) {
    return "uci set " + platform::shellQuote("fstab." + section + "." + option + "=" + value);
}

}  // namespace

platform::Result<std::string> addFstab(const platform::Context& ctx, const std::string& uuid, const std::string& target,
                                       bool keep) {
    log().Debugln("AddFstab", "uuid", uuid, target);
    if (uuid.empty() || target.empty()) return platform::fail("addFstab param missing");
    // The UUID comes from the disk: a control byte would break the fstab line it goes into.
    if (platform::hasControlChar(uuid) || platform::hasControlChar(target)) return platform::fail("add fstab failed");
    std::optional<std::string> entry;
    for (const auto& section : mountSections()) {
        if (uci::GetLast("fstab", section, "uuid").value_or("") != uuid) continue;
        entry = section;
        break;
    }
    if (entry && keep) {
        std::string old = uci::GetLast("fstab", *entry, "target").value_or("");
        if (!old.empty()) return old;
    }
    // Every line counts: a failed target line would leave the old target for the next boot.
    std::vector<std::string> script{utils::kStopOnFailure};
    std::string section = entry.value_or("@mount[-1]");
    if (!entry) script.push_back("uci add fstab mount");
    script.push_back(uciSet(section, "uuid", uuid));
    script.push_back(uciSet(section, "target", target));
    script.push_back(uciSet(section, "enabled", "1"));
    if (utils::BatchRun(ctx, script, 0)) return platform::fail("add fstab failed");
    return target;
}

platform::Error commitFstab(const platform::Context& ctx) {
    if (utils::BatchRun(ctx, {"uci commit fstab"}, kCommitSeconds)) return platform::Error("commitFstab failed");
    return {};
}

platform::Error commitFstabAndBlockMount(const platform::Context& ctx) {
    log().Debugln("commitFstabAndBlockMount");
    if (utils::BatchRun(ctx, {utils::kStopOnFailure, "uci commit fstab", "block mount"}, kCommitSeconds))
        return platform::Error("block mount failed");
    return {};
}

platform::Error removeOverlayEntries(const platform::Context& ctx) {
    std::vector<std::string> script;
    auto sections = mountSections();
    // From the last, so the "@mount[N]" names of those left are still right.
    for (auto it = sections.rbegin(); it != sections.rend(); ++it)
        if (uci::GetLast("fstab", *it, "target").value_or("") == "/overlay")
            script.push_back("uci delete " + platform::shellQuote("fstab." + *it));
    if (script.empty()) return {};
    script.push_back("uci commit fstab");
    return utils::BatchRun(ctx, script, kCommitSeconds);
}

}  // namespace service
