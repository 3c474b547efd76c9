#include "filemanager/packages.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "filemanager/request_path.h"
#include "platform/exec/exec.h"
#include "platform/json/record.h"

namespace filemanager {

// The reply of the four routes, a map on the wire: keys sorted.
struct PackageBody {
    std::string Error;
    std::string Log;
    bool Success = false;
};

}  // namespace filemanager

template <>
constexpr auto platform::json::fields<filemanager::PackageBody>() {
    using T = filemanager::PackageBody;
    return std::tuple{field("error", &T::Error), field("log", &T::Log), field("success", &T::Success)};
}

namespace filemanager {
namespace {

Reply runManager(std::vector<std::string> argv) {
    auto cmd = platform::exec::Command::args(std::move(argv));
    cmd.mergeOutput = true;
    // Not the request's context: a package manager killed because the browser
    // went away leaves its database half-written.
    platform::exec::Output out = platform::exec::run(platform::Context::background(), cmd);
    PackageBody body{out.error ? out.error.message() : std::string(), std::move(out.out), !out.error};
    return jsonReply(body);
}

Reply install(const Options& opts, const platform::form::Form& form, const char* noName,
              std::vector<std::string> argv) {
    std::string name = form.value("name");
    if (name.empty()) return Reply::error(400, noName);
    auto path = resolveRequestPath(opts.dir, {form.value("dir"), name});
    struct stat st;
    if (!path || ::stat(path->c_str(), &st) != 0) return Reply::error(404, "File not found");
    argv.push_back(*path);  // absolute, so never taken for an option
    return runManager(std::move(argv));
}

}  // namespace

Reply handleInstallIpk(const Options& opts, const platform::form::Form& form) {
    return install(opts, form, "No ipk filename", {"/bin/opkg", "install", "--force-downgrade"});
}

Reply handleInstallApk(const Options& opts, const platform::form::Form& form) {
    return install(opts, form, "No apk filename", {"/usr/bin/apk", "add", "--allow-untrusted"});
}

Reply handleOpkgUpdate(const Options&, const platform::form::Form&) { return runManager({"opkg", "update"}); }

Reply handleApkUpdate(const Options&, const platform::form::Form&) { return runManager({"apk", "update"}); }

}  // namespace filemanager
