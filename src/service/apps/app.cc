/*
 * Answers questions about store apps from opkg's files and the process list, and starts
 * installations. A name from a request must pass validAppName before it becomes part of a path, a
 * pgrep pattern or an install argument. AppCheck joins the two checks into one status, AppInstall
 * hands the work to AppInstaller, and AppInstalledList reads the metadata folder.
 */
#include "service/apps/app.h"

#include <re2/re2.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/exec/exec.h"
#include "platform/path_error.h"
#include "platform/router_file.h"
#include "platform/sysroot.h"
#include "service/core/exists.h"
#include "service/core/request_body.h"

namespace service {
namespace {

// pgrep reads an extended regular expression: the name's dots and pluses must match themselves.
std::string patternWord(std::string_view name) {
    std::string out;
    for (char c : name) {
        // These are the only special characters validAppName lets through, so "a.b+c" becomes
        // "a[.]b[+]c". Allowing more characters there means escaping them here.
        if (c == '.' || c == '+')
            out += std::string("[") + c + "]";
        else
            out += c;
    }
    return out;
}

}  // namespace

bool validAppName(std::string_view name) {
    // The first character must be a letter or digit, so a name is never empty, never "..", and
    // never reads as a command option; a slash is refused anywhere.
    static const RE2 kName("[A-Za-z0-9][A-Za-z0-9._+-]*");
    return RE2::FullMatch(name, kName);
}

bool CheckAppIsInstalled(std::string_view name) {
    if (!validAppName(name)) return false;
    return Exists("/usr/lib/opkg/info/" + std::string(name) + ".control");
}

bool CheckAppIsRunning(const platform::Context& ctx, std::string_view name) {
    if (!validAppName(name)) return false;
    // For "foo" the pattern is (^|/)foo[^/]*$, which matches "foo", "/usr/bin/foo" and "foobar",
    // but not "myfoo".
    auto r = platform::exec::run(ctx, platform::exec::Command::args({"pgrep", "(^|/)" + patternWord(name) + "[^/]*$"}));
    return !r.error && r.out.find_first_not_of('\n') != std::string::npos;
}

platform::Result<models::AppCheckResponse> AppCheck(const platform::Context& ctx, platform::io::Reader& body) {
    models::AppCheckRequest req;
    if (platform::Error e = getBody(req, body)) return platform::fail(e);
    // An invalid name also ends with this status, because CheckAppIsInstalled answers false for
    // it.
    std::string status = "uninstalled";
    if (CheckAppIsInstalled(req.Name)) {
        status = !req.CheckRunning ? "installed" : CheckAppIsRunning(ctx, req.Name) ? "running" : "stopped";
    }
    return models::AppCheckResponse{.Result = models::AppCheckResponseResult{req.Name, status}};
}

platform::Error AppInstall(AppInstaller& installer, platform::io::Reader& body) {
    models::AppInstallRequest req;
    if (platform::Error e = getBody(req, body)) return e;
    // Tested apart from validAppName, which refuses an empty name too, to give a missing name its
    // own message.
    if (req.Name.empty()) return platform::Error("missing param");
    if (!validAppName(req.Name)) return platform::Error("invalid param");
    installer.install(req.Name);
    return {};
}

platform::Result<std::vector<models::AppInstalled>> readApplistFromPath(std::string dir) {
    // Drops one trailing slash, so that the joined paths and the error text hold no double one.
    if (!dir.empty() && dir.back() == '/') dir.pop_back();
    std::error_code ec;
    std::vector<std::string> names;
    // The error_code forms report a failure through ec instead of throwing; an error part-way
    // fails the whole list below.
    for (std::filesystem::directory_iterator it(platform::sysPath(dir), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() >= 5 && name.ends_with(".json")) names.push_back(std::move(name));
    }
    if (ec) return platform::fail(platform::pathError("open", dir, ec.value()));
    // A directory is read in no fixed order.
    std::sort(names.begin(), names.end());

    std::vector<models::AppInstalled> apps;
    for (const auto& name : names) {
        std::string path = dir + "/" + name;
        struct stat st {};
        if (::stat(platform::sysPath(path).c_str(), &st) != 0) continue;
        auto text = platform::readRouterFile(path);
        if (!text) continue;
        models::AppInstalled app;
        if (platform::json::unmarshal(*text, app)) continue;
        // Set after the parse, so the file's modification time in seconds wins over a value from
        // the JSON.
        app.Time = st.st_mtim.tv_sec;
        apps.push_back(std::move(app));
    }
    return apps;
}

models::AppInstalledListResponse AppInstalledList() {
    auto apps = readApplistFromPath("/usr/lib/opkg/meta");
    return apps ? std::move(*apps) : models::AppInstalledListResponse{};
}

}  // namespace service
