/*
 * Reports and drives the sandbox mode through the tool at kSandboxTool, and prepares the partition
 * that will hold the overlay. Commit, reset and exit share sandboxAction, which reboots after the
 * tool succeeds. Preparing a partition unmounts and formats it, lists the disks again to learn its
 * new UUID, and only then changes fstab.
 */
#include "service/storage/sandbox_mode.h"

#include "platform/exec/exec.h"
#include "service/core/exists.h"
#include "service/core/request_body.h"
#include "service/storage/all_disks.h"
#include "service/storage/disk_commands.h"
#include "service/storage/fstab_entry.h"
#include "utils/batch.h"

namespace service {
namespace {

using platform::fail;

const char* const kSandboxTool = "/usr/sbin/sandbox";

// The && keeps the machine from rebooting when the tool failed. `action` goes into the shell line
// unquoted, so it must stay a fixed word, as the callers below pass it.
platform::Error sandboxAction(const platform::Context& ctx, const std::string& action, const std::string& failed) {
    auto [out, err, e] = utils::BatchOutErr(ctx, {std::string(kSandboxTool) + " " + action + " && reboot"}, 0);
    if (e) return platform::wrapPrefix(failed, e);
    return {};
}

}  // namespace

platform::Result<models::NasSandboxStatusResponse> NasSanboxStatus(const platform::Context& ctx) {
    // The default also covers a tool that could not be run or ended with another status; only 0
    // and 1 replace it.
    std::string status = "unsupport";
    if (Exists(kSandboxTool)) {
        auto out = platform::exec::run(ctx, platform::exec::Command::args({kSandboxTool, "status"}));
        const auto* exit = out.error.as<platform::exec::ExitError>();
        if (!out.error) {
            status = "running";
        } else if (exit && exit->status() == 1) {
            status = "stopped";
        }
    }
    return models::NasSandboxStatusResponse{.Result = models::NasSandboxStatusResponseResult{status}};
}

platform::Result<models::NasSandboxDisksResponse> NasSanboxDisks(const platform::Context& ctx) {
    auto disks = getAllDisks(ctx);
    if (!disks) return fail(disks.error());
    models::NasSandboxDisksResponseResult result;
    for (auto& d : *disks)
        if (d.IsExternalDisk) result.Disks.push_back(std::move(d));
    return models::NasSandboxDisksResponse{.Result = std::move(result)};
}

// Takes a partition, not a whole disk: a path that resolves to a disk without a partition is
// refused before anything is unmounted.
platform::Error sandboxFormat(const platform::Context& ctx, const std::string& path,
                              std::chrono::steady_clock::duration settle) {
    auto disks = getAllDisks(ctx);
    if (!disks) return disks.error();
    auto target = findFormatTarget(*disks, path, "partition not found" + path);
    if (!target) return target.error();
    if (!target->partition) return platform::Error("partition not found" + path);
    // The file system must be out of use before it is overwritten, so a failed unmount ends the
    // run with the data intact.
    if (isMounted(target->partition->MountPoint))
        if (auto e = unmountPoint(ctx, target->partition->MountPoint)) return e;
    if (auto e = formatExt4(ctx, path)) return e;
    // Gives the system time to notice the new file system before the disks are listed again.
    ctx.waitFor(settle);

    // The first listing still holds the UUID from before the format, and an fstab entry with that
    // one would match nothing.
    disks = getAllDisks(ctx);
    if (!disks) return disks.error();
    const models::PartitionInfo* p = firstUnmounted(*disks, path);
    // Stops before fstab is touched when the formatted partition is not found unmounted.
    if (!p) return platform::Error("sanbox format error ");
    (void)removeOverlayEntries(ctx);  // as the tool does: the new entry is written even so
    if (auto recorded = addFstab(ctx, p->UUID, "/overlay", false); !recorded) return recorded.error();
    // Committed last, after both the removal and the new entry.
    return commitFstab(ctx);
}

platform::Error NasSanboxPartitionFormat(const platform::Context& ctx, platform::io::Reader& body) {
    models::NasSandboxRequest req;
    if (auto e = getBody(req, body)) return e;
    return sandboxFormat(ctx, req.Path);
}

platform::Error NasSanboxSubmit(const platform::Context& ctx) { return sandboxAction(ctx, "commit", "提交失败"); }
platform::Error NasSanboxReset(const platform::Context& ctx) { return sandboxAction(ctx, "reset", "重置失败"); }
platform::Error NasSanboxExit(const platform::Context& ctx) { return sandboxAction(ctx, "exit", "退出失败"); }

}  // namespace service
