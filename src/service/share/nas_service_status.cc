/*
 * Gathers the saved Samba shares, the WebDAV settings and the remote-file service's state into
 * response records. The Samba and WebDAV helpers reload their own package before reading it and
 * drop a failed reload, so what cannot be read comes out empty instead of failing the page. The
 * combined status calls the same helpers that serve the single queries.
 */
#include "service/share/nas_service_status.h"

#include "service/share/melkory_switch.h"
#include "uci/tree.h"

namespace service {
namespace {

// The WebDAV server's settings as saved, each only when set.
models::NasServiceWebdavInfo webdavSettings() {
    (void)uci::LoadConfig("gowebdav", true);
    auto option = [](const char* name) { return uci::GetLast("gowebdav", "config", name).value_or(""); };
    return {.Password = option("password"),
            .Path = option("root_dir"),
            .Port = option("listen_port"),
            .Username = option("username")};
}

}  // namespace

std::vector<models::NasServiceSambaInfo> NasServiceSambaStatus() {
    (void)uci::LoadConfig("samba4", true);
    std::vector<models::NasServiceSambaInfo> shares;
    auto sections = uci::GetSections("samba4", "sambashare");
    if (!sections) return shares;
    // A section without a path or name still gives an entry, with that field empty.
    for (const auto& s : *sections) {
        shares.push_back({.Path = uci::GetLast("samba4", s, "path").value_or(""),
                          .ShareName = uci::GetLast("samba4", s, "name").value_or("")});
    }
    return shares;
}

platform::Result<models::NasServiceResponse> NasServiceStatus(const platform::Context& ctx) {
    models::NasServiceResponseResult r;
    r.Sambas = NasServiceSambaStatus();
    r.Webdav = webdavSettings();
    r.Melkory = melkoryState(ctx);
    return models::NasServiceResponse{.Result = std::move(r)};
}

platform::Result<models::NasWebdavStatusResponse> NasServiceWebdavStatus(const platform::Context&) {
    models::NasWebdavStatusResponseResult r;
    // Assigning through the base reference fills the settings part of the result in one step.
    static_cast<models::NasServiceWebdavInfo&>(r) = webdavSettings();
    return models::NasWebdavStatusResponse{.Result = std::move(r)};
}

}  // namespace service
