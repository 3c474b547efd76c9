/*
 * Moves docker's data root to a folder on another file system. GuideDockerTransfer reads the
 * present root from uci, has checkDockerPath vet and create the new folder, and lets
 * transferDockerPath do the copying. Only when that returns an empty optional does it store the
 * new root and restart the daemon; a filled one is a question for the user, and the configuration
 * stays as it was.
 */
#include "service/guide/docker_transfer.h"

#include <algorithm>
#include <vector>

#include "platform/json/reader.h"
#include "platform/quote.h"
#include "platform/strings.h"
#include "service/core/request_body.h"
#include "service/core/startup.h"
#include "utils/batch.h"

namespace {

// One line of `findmnt -J`.
struct MountLine {
    std::string Source;
    std::string Fstype;
    std::string Target;
};
struct MountTable {
    // Optional because the key may be absent; checkDockerPath treats absent and empty alike, as no
    // mount information.
    std::optional<std::vector<MountLine>> Filesystems;
};

}  // namespace

template <>
constexpr auto platform::json::fields<MountLine>() {
    return std::tuple{json::field("source", &MountLine::Source), json::field("fstype", &MountLine::Fstype),
                      json::field("target", &MountLine::Target)};
}
template <>
constexpr auto platform::json::fields<MountTable>() {
    return std::tuple{json::field("filesystems", &MountTable::Filesystems)};
}

namespace service {
namespace {

using platform::Error;
using platform::fail;
using platform::shellQuote;

// Standard output without line feeds, or the run's error.
platform::Result<std::string> outputOf(const platform::Context& ctx, const std::string& line) {
    auto [out, e] = utils::BatchOutput(ctx, {line}, 0);
    if (e) return fail(e);
    // Callers compare the whole text with "true", "0" or a device name, so the line feed the
    // command prints has to go.
    return platform::withoutLineFeeds(std::move(out));
}

platform::Result<bool> isDirectory(const platform::Context& ctx, const std::string& path) {
    // The last echo makes the line succeed either way: a missing folder answers "false", and an
    // error means the run itself failed.
    auto out = outputOf(ctx, "[ -d " + shellQuote(path) + " ] && echo true || echo false");
    if (!out) return fail(out.error());
    log().Debugln("文件夹是否存在", *out);
    return *out == "true";
}

// The device findmnt names for the file system holding `path`; findmnt's failure counts.
platform::Result<std::string> sourceOf(const platform::Context& ctx, const std::string& path) {
    const std::string line = "set -o pipefail; findmnt -T " + shellQuote(path) + " -o SOURCE|sed -n 2p";
    auto out = outputOf(ctx, line);
    if (!out) log().Debugln(line, out.error());
    return out;
}

// "/mnt/sda1/docker" passes; "/", "/mnt/", "/mnt//docker" and "/mnt/../docker" do not. One
// spelling per path is needed because the new path is later compared as plain text with the old
// root and with the mount target.
bool canonicalAbsolute(const std::string& path) {
    if (path.size() < 2 || path.front() != '/' || path.back() == '/') return false;
    auto elements = platform::split(std::string_view(path).substr(1), '/');
    return std::none_of(elements.begin(), elements.end(),
                        [](std::string_view e) { return e.empty() || e == "." || e == ".."; }) &&
           !platform::hasControlChar(path);
}

std::string copyLine(const std::string& oldPath, const std::string& newPath) {
    // The "/." copies what is in the old folder, hidden files included, and not the folder itself:
    // /opt/docker lands in /mnt/sda1/docker directly, not in /mnt/sda1/docker/docker. Option -a
    // keeps owners, modes and links.
    return "cp -a " + shellQuote(oldPath + "/.") + " " + shellQuote(newPath + "/");
}

}  // namespace

platform::Result<DockerTarget> checkDockerPath(const platform::Context& ctx, const std::string& newPath,
                                               const std::string& oldPath) {
    if (newPath == oldPath) return fail(kDockerSameDir);
    if (!canonicalAbsolute(newPath)) return fail(kDockerPathNotAbsolute);
    if (!oldPath.starts_with('/')) return fail(kDockerBadOldRoot);
    auto oldIsDir = isDirectory(ctx, oldPath);
    if (!oldIsDir) return fail(oldIsDir.error());
    if (!*oldIsDir) return fail(kDockerBadOldRoot);
    const std::string dir = shellQuote(newPath);
    // The folder must exist before findmnt is asked about it, so it is created here and
    // transferDockerPath normally finds it in place.
    if (auto made = outputOf(ctx, "[ -d " + dir + " ] || mkdir -p " + dir); !made) return fail(made.error());
    const std::string query = "findmnt -T " + dir + " -o SOURCE,FSTYPE,TARGET -J";
    auto json = outputOf(ctx, query);
    if (!json) {
        log().Debugln(query, json.error());
        return fail(json.error());
    }
    MountTable table;
    if (Error e = platform::json::unmarshal(*json, table)) {
        log().Debugln("UnmarshalJSON", e);
        return fail(e);
    }
    if (!table.Filesystems || table.Filesystems->empty()) return fail(kDockerNoMountInfo);
    const MountLine& fs = table.Filesystems->front();
    // A folder under /mnt with no disk mounted there belongs to the root file system, which shows
    // up here as overlay; tmpfs would lose the data at a restart.
    if (fs.Fstype == "overlay" || fs.Fstype == "tmpfs") return fail(kDockerOnSystemOrMntRoot);
    if (fs.Fstype == "ntfs") return fail(kDockerOnNtfs);
    // Compares devices as well, because a mount of the system partition elsewhere can report its
    // own file system type and pass the check above.
    auto system = sourceOf(ctx, "/overlay");
    if (!system) return fail(system.error());
    if (*system == fs.Source) return fail(kDockerOnSystem);
    auto old = sourceOf(ctx, oldPath);
    if (!old) return fail(old.error());
    // Another folder on the old partition is refused too: going from /mnt/sda1/a to /mnt/sda1/b
    // would free no space there.
    if (*old == fs.Source) return fail(kDockerOnOldPartition);
    log().Debugln("new source:", fs.Source, "old source:", *old);
    // The flag is true when the new path is itself the root of the mount, such as /mnt/sda1; the
    // overwrite branch needs it before deleting.
    return DockerTarget{fs.Source, fs.Target == newPath};
}

platform::Result<std::optional<models::GuideDockerTransferResponseResult>> transferDockerPath(
    const platform::Context& ctx, const std::string& newPath, bool force, bool overwriteDir, const std::string& oldPath,
    const DockerTarget& target) {
    auto isDir = isDirectory(ctx, newPath);
    if (!isDir) return fail(isDir.error());
    if (!*isDir) {
        log().Debugln("文件夹不存在，复制文件");
        if (Error e = utils::BatchRun(
                ctx, {utils::kStopOnFailure, "mkdir -p " + shellQuote(newPath), copyLine(oldPath, newPath)}, 0))
            return fail(Error::wrap(kDockerCopyFailed, e));
        return std::nullopt;
    }
    // With pipefail, a listing that fails is the error, not an empty folder.
    const std::string count = "set -o pipefail; ls -A " + shellQuote(newPath) + " | wc -l";
    log().Debugln("文件夹判断", count);
    auto entries = outputOf(ctx, count);
    if (!entries) return fail(entries.error());
    // `ls -A` lists hidden names but not "." and "..", so a single dotfile makes the folder count
    // as filled, as does the lost+found of a fresh ext4 disk.
    const bool notEmpty = *entries != "0";
    log().Debugln("文件是否为空", notEmpty);
    if (!notEmpty) {
        log().Debugln("文件夹为空，复制文件");
        if (Error e = utils::BatchRun(ctx, {copyLine(oldPath, newPath)}, 0))
            return fail(Error::wrap(kDockerCopyFailed, e));
        return std::nullopt;
    }
    // Nothing has been copied yet. Despite its name, EmptyPathWarning is set because the folder is
    // not empty; the caller passes it on and skips the switch.
    if (!force) {
        log().Debugln("文件夹不为空，弹框提示");
        return models::GuideDockerTransferResponseResult{.EmptyPathWarning = true, .Path = newPath};
    }
    // Force without overwrite adopts the folder as it stands: no file is copied, and the caller
    // only points docker at it.
    if (!overwriteDir) {
        log().Debugln("仅迁移目录", false);
        return std::nullopt;
    }
    log().Debugln("覆盖迁移", true);
    // `rm -r` on a mount point would wipe everything on that disk and then fail to remove the busy
    // directory itself.
    if (target.mountPoint) return fail(kDockerOnSystemOrMntRoot);
    log().Debugln("删除文件夹");
    // Each step runs alone and returns its own error. The stored data root still names the old
    // folder during all three, since the caller changes it only after success.
    if (Error e = utils::BatchRun(ctx, {"rm -r " + shellQuote(newPath)}, 0)) return fail(e);
    log().Debugln("创建文件夹");
    if (Error e = utils::BatchRun(ctx, {"mkdir -p " + shellQuote(newPath)}, 0)) return fail(e);
    log().Debugln("复制文件", oldPath, newPath);
    if (Error e = utils::BatchRun(ctx, {copyLine(oldPath, newPath)}, 0)) return fail(e);
    log().Debugln("文件迁移完成");
    return std::nullopt;
}

platform::Result<models::GuideDockerTransferResponse> GuideDockerTransfer(const platform::Context& ctx,
                                                                          platform::io::Reader& body) {
    models::GuideDockerTransferRequest req;
    if (Error e = getBody(req, body)) return fail(e);
    log().Debugln("start transfer", req.Path, req.Force, req.OverwriteDir);
    auto old = outputOf(ctx, "uci get dockerd.globals.data_root");
    if (!old) {
        log().Warnln("uci get dockerd.globals.data_root", old.error());
        return fail(old.error());
    }
    auto target = checkDockerPath(ctx, req.Path, *old);
    if (!target) {
        log().Warnln(target.error());
        return fail(target.error());
    }
    auto moved = transferDockerPath(ctx, req.Path, req.Force, req.OverwriteDir, *old, *target);
    if (!moved) return fail(moved.error());
    // The outer layer is the result and the inner one the optional, hence the double dereference.
    if (*moved) return models::GuideDockerTransferResponse{.Result = **moved};
    log().Debugln("设置docker配置，重启docker");
    // Stopping on failure keeps the daemon from being restarted unless the new root was both set
    // and committed.
    if (Error e = utils::BatchRun(ctx,
                                  {utils::kStopOnFailure, "uci set dockerd.globals.data_root=" + shellQuote(req.Path),
                                   "uci commit dockerd", "/etc/init.d/dockerd restart"},
                                  0)) {
        return fail(e);
    }
    return models::GuideDockerTransferResponse{};
}

}  // namespace service
