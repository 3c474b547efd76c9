/*
 * Reports for each download service whether it is installed and running, and the options a user
 * needs to reach it. The init script decides about installation and the process about running; the
 * options are then read one by one through uci get. A read that fails becomes an empty field, so
 * one missing option does not spoil the rest of the record. qBittorrent and Transmission go
 * through a common function with a table of keys, while aria2 is read separately.
 */
#include "service/guide/download_status.h"


#include "platform/quote.h"
#include "platform/strings.h"
#include "service/apps/app.h"
#include "service/core/startup.h"
#include "utils/batch.h"

namespace service {
namespace {

// Whether the init script is there, and the state word; empty state: not installed.
std::string serviceState(const platform::Context& ctx, const std::string& name, std::string_view process) {
    // The answer is the echoed word, not the exit status, so the error goes unused. Output other
    // than "false", even none, leads on to the process check. `name` enters the command unquoted
    // and must be a plain literal, as the callers here pass.
    auto [out, e] = utils::BatchOutput(ctx, {"[ -e /etc/init.d/" + name + " ] && echo true || echo false"}, 0);
    if (platform::withoutLineFeeds(out) == "false") return "not installed";
    return CheckAppIsRunning(ctx, process) ? "running" : "stopped";
}

// The option's value, or empty with `missing` on the debug log.
std::string option(const platform::Context& ctx, const std::string& key, const char* missing) {
    // The caller gets an empty string both for a failed read and for an option stored empty.
    auto value = uciGet(ctx, key);
    if (!value) {
        log().Debugln(missing, value.error());
        return {};
    }
    return *value;
}

// The status of qBittorrent or Transmission: the same reads under their own keys.
struct PlainKeys {
    // All nine fields have the same type, so the compiler does not notice swapped entries; the
    // braced lists below must keep this order.
    const char* name;
    const char* process;
    const char* section;
    const char* configOption;
    const char* downloadOption;
    const char* portOption;
    const char* configMissing;
    const char* downloadMissing;
    const char* portMissing;
};

models::GuideDownloadServiceInfo plainStatus(const platform::Context& ctx, const PlainKeys& k) {
    models::GuideDownloadServiceInfo info{.Status = serviceState(ctx, k.name, k.process)};
    // The text must match the one serviceState returns. The remaining fields keep their defaults.
    if (info.Status == "not installed") return info;
    const std::string section = std::string(k.section) + ".";
    info.ConfigPath = option(ctx, section + k.configOption, k.configMissing);
    info.DownloadPath = option(ctx, section + k.downloadOption, k.downloadMissing);
    // A stored port 8080 gives ":8080"; a port that could not be read leaves a lone ":".
    info.WebPath = ":" + option(ctx, section + k.portOption, k.portMissing);
    return info;
}

}  // namespace

platform::Result<std::string> uciGet(const platform::Context& ctx, const std::string& key) {
    // The key is quoted because one such as transmission.@transmission[0].rpc_port holds brackets,
    // which a shell reads as a file name pattern.
    auto [out, e] = utils::BatchOutput(ctx, {"uci get " + platform::shellQuote(key)}, 0);
    if (e) return platform::fail(e);
    return platform::withoutLineFeeds(std::move(out));
}

models::GuideDownloadAria2Info getAria2Status(const platform::Context& ctx) {
    // The service and its process have different names here: aria2 is the init script, aria2c the
    // program looked for.
    models::GuideDownloadAria2Info info{.Status = serviceState(ctx, "aria2", "aria2c")};
    if (info.Status == "not installed") return info;
    info.ConfigPath = option(ctx, "aria2.main.config_dir", "获取aria2 config dir 失败");
    info.DownloadPath = option(ctx, "aria2.main.dir", "获取aria2 dir 失败");
    info.RpcToken = option(ctx, "aria2.main.rpc_secret", "获取aria2 rpc secret 失败");
    info.WebPath = "/ariang";
    std::string port = option(ctx, "aria2.main.rpc_listen_port", "获取aria2 rpc port 失败");
    // 6800 is aria2's own default RPC port, used when the option is unset or unreadable. The parse
    // is limited to 32 bits to suit the field.
    info.RpcPort = port.empty() ? 6800 : static_cast<uint32_t>(platform::parseUintValue(port, 32));
    return info;
}

models::GuideDownloadQbittorrentInfo getQbittorrentStatus(const platform::Context& ctx) {
    return plainStatus(ctx, {"qbittorrent", "qbittorrent", "qbittorrent.main", "profile", "SavePath", "Port",
                             "qbit config dir 失败", "qbit save path 为空", "qbit port 为空"});
}

models::GuideDownloadTransmissionInfo getTransmissionStatus(const platform::Context& ctx) {
    return plainStatus(
        ctx, {"transmission", "transmission", "transmission.@transmission[0]", "config_dir", "download_dir", "rpc_port",
              "transmission config dir 失败", "transmission save path 为空", "transmission port 为空"});
}

platform::Result<models::GuideDownloadServiceResponse> GuideGetDownloadServiceStatus(const platform::Context& ctx) {
    return models::GuideDownloadServiceResponse{
        .Result = models::GuideDownloadServiceResponseResult{getAria2Status(ctx), getQbittorrentStatus(ctx),
                                                             getTransmissionStatus(ctx)}};
}

}  // namespace service
