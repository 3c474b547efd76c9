/*
 * Builds the shell lines for mounting, wiping, partitioning and formatting disks, and decides
 * which folders may serve as mount points. Each operation runs its own batch and turns a failure
 * into an error text naming the device or path. Preparing a new disk takes them in order:
 * eraseDisk writes the label that makePartition needs, and formatExt4 then works on the partition.
 * mountDevice relies on its caller for the mountPointAllowed check.
 */
#include "service/storage/disk_commands.h"

#include <array>
#include <string_view>

#include "platform/exec/exec.h"
#include "platform/quote.h"
#include "platform/strings.h"
#include "utils/batch.h"
#include "utils/trim.h"

namespace service {
namespace {

using platform::Error;
using platform::shellQuote;

const std::array<std::string_view, 14> kSystemFolders{"/",    "/etc", "/usr",  "/bin", "/sbin",    "/lib", "/proc",
                                                      "/sys", "/dev", "/boot", "/rom", "/overlay", "/tmp", "/var"};

// "/mnt/" + name is a clean path below /mnt that the mount rules allow.
bool cleanBelowMnt(std::string_view name) {
    // mountPointAllowed skips empty elements, so "a//b" has to be refused here.
    for (const auto& element : platform::split(name, '/'))
        if (element.empty()) return false;
    return mountPointAllowed("/mnt/" + std::string(name));
}

}  // namespace

Error mountDevice(const platform::Context& ctx, const std::string& device, const std::string& mountPoint) {
    if (device.empty() || mountPoint.empty())
        return Error("mount param missing,path:" + device + " mountPoint:" + mountPoint);
    const std::string dir = shellQuote(mountPoint);
    // The stop marker keeps mount from running when the folder could not be made.
    auto [out, err, e] = utils::BatchOutErr(ctx,
                                            {utils::kStopOnFailure, "test -d " + dir + " || mkdir -p " + dir,
                                             "busybox mount " + shellQuote(device) + " " + dir},
                                            0);
    if (e) return platform::errorf("mount '{}' '{}' failed: {}", device, mountPoint, err);
    return {};
}

Error unmountPath(const platform::Context& ctx, const std::string& path) {
    if (path.empty()) return Error("umount param missing,path:");
    auto [out, err, e] = utils::BatchOutErr(ctx, {"umount " + shellQuote(path)}, 0);
    if (e) return platform::errorf("umount '{}' failed: {}", path, err);
    return {};
}

Error unmountPoint(const platform::Context& ctx, const std::string& mountPoint) {
    if (mountPoint.empty()) return Error("unmount param missing");
    // Nothing is mounted, so this counts as success.
    if (mountPoint == "-") return {};
    if (mountPoint == "/overlay") return Error("cannot unmount overlay");
    auto [out, err, e] = utils::BatchOutErr(ctx, {"umount " + shellQuote(mountPoint)}, 0);
    if (e) return platform::errorf("umount '{}' failed: {}", mountPoint, err);
    return {};
}

// 4096 * 8192 bytes are 33554432, or 32 MiB. On a smaller device dd runs out of space and fails,
// so no label is written. The -s keeps parted from asking questions.
Error eraseDisk(const platform::Context& ctx, const std::string& device) {
    if (device.empty()) return Error("param missing");
    const std::string dev = shellQuote(device);
    // A wipe that failed leaves the old signatures: no new label over them.
    if (utils::BatchRun(ctx,
                        {utils::kStopOnFailure, "dd if=/dev/zero of=" + dev + " bs=4096 count=8192",
                         "parted -a optimal -s " + dev + " mklabel gpt"},
                        0))
        return Error("erase disk failed " + device);
    return {};
}

Error makePartition(const platform::Context& ctx, const std::string& device, std::string_view more) {
    if (device.empty()) return Error("param missing");
    // `more` goes in unquoted because it holds several words, so it must be fixed text and start
    // with a blank. The ext4 here only sets the partition type; formatExt4 makes the file system.
    const std::string line =
        "parted -a opt " + shellQuote(device) + " mkpart primary ext4 16M 100%" + std::string(more);
    if (utils::BatchOutput(ctx, {line}, 0).second) return Error("make partition failed " + line);
    return {};
}

Error formatExt4(const platform::Context& ctx, const std::string& device) {
    // Without -F, mkfs.ext4 could stop to ask before overwriting an existing file system.
    if (utils::BatchOutput(ctx, {"mkfs.ext4 -F " + shellQuote(device)}, 0).second)
        return Error("格式化ext4失败" + device);
    return {};
}

std::string genMountPoint(const platform::Context& ctx, const std::string& kernelName) {
    auto out = platform::exec::run(ctx, platform::exec::Command::args({"sh", "/usr/libexec/blockphy.sh", kernelName}));
    // name only views out.out, hence the copy on return.
    std::string_view name = utils::trimByte(out.out, '\n');
    // The script's answer is outside input: it must name a folder below /mnt in clean form,
    // else the disk would be mounted over /mnt itself or somewhere else.
    if (out.error || !cleanBelowMnt(name)) return "data_" + kernelName;
    return std::string(name);
}

std::string lastElement(const std::string& path) {
    // "/dev/sda1" gives "sda1", a text without a slash comes back whole, and a trailing slash
    // gives an empty text.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isMounted(const std::string& mountPoint) { return !mountPoint.empty() && mountPoint != "-"; }

bool mountPointAllowed(const std::string& mountPoint) {
    // A line feed would split the mount line and fstab's target.
    if (!mountPoint.starts_with('/') || platform::hasControlChar(mountPoint)) return false;
    // Compared in clean form, so "//etc/" is /etc.
    std::string clean;
    for (const auto& element : platform::split(mountPoint, '/')) {
        if (element == "." || element == "..") return false;
        if (!element.empty()) clean += "/" + std::string(element);
    }
    // "/" and "//" have no elements left; without this line they would match no entry and pass.
    if (clean.empty()) clean = "/";
    // Whole paths are compared, so "/var" is refused while "/var/data" passes.
    for (auto folder : kSystemFolders)
        if (clean == folder) return false;
    return true;
}

}  // namespace service
