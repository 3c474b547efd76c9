#include "service/share/samba_quick_share.h"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/quote.h"
#include "platform/strings.h"
#include "service/core/request_body.h"
#include "service/core/startup.h"
#include "service/share/nas_service_status.h"
#include "service/share/samba_template.h"
#include "service/share/share_address.h"
#include "service/share/share_checks.h"
#include "service/share/share_write_turn.h"
#include "service/share/system_account.h"
#include "uci/tree.h"
#include "utils/batch.h"

namespace service {
namespace {

using platform::shellQuote;

// The system user, then the same user in Samba: the password goes twice, each time with a
// line feed, on smbpasswd's standard input through bash's own printf, so it is on no
// command line. The script's status is smbpasswd's.
platform::Error addSambaUser(const platform::Context& ctx, const std::string& user, const std::string& password) {
    const std::string name = shellQuote(user);
    return utils::BatchRun(
        ctx,
        {"useradd " + name + " -g users -s /sbin/nologin -d /dev/null",
         "printf '%s\\n' " + shellQuote(password) + " " + shellQuote(password) + " | smbpasswd -a -s " + name},
        0);
}

// The share as the section after the last one; the whole `uci set` word is quoted, the
// section's index brackets included.
platform::Error addShareSection(const platform::Context& ctx, const models::NasSambaCreateRequest& req, size_t index) {
    const std::string share = fmt::format("samba4.@sambashare[{}].", index);
    auto set = [&share](const char* option, const std::string& value) {
        return "uci set " + shellQuote(share + option + "=" + value);
    };
    // Every line counts: the restart's status would hide a share that was never saved.
    std::vector<std::string> script = {utils::kStopOnFailure,
                                       "uci add samba4 sambashare",
                                       "uci set samba4.@samba[0].enabled=1",
                                       "uci set samba4.@samba[0].macos=1",
                                       set("name", req.ShareName),
                                       set("path", req.RootPath),
                                       set("read_only", "no"),
                                       set("users", req.Username),
                                       set("create_mask", "0777"),
                                       set("force_root", "1")};
    if (req.AllowLegacy) script.push_back("uci set samba4.@samba[0].allow_legacy_protocols=1");
    script.push_back("uci commit samba4");
    script.push_back("/etc/init.d/samba4 restart");
    return utils::BatchRun(ctx, script, 0);
}

// Whether smb.conf can hold the name as a share section of its own: no square bracket, no
// blank at either end (Samba would trim it), and not a section Samba reserves.
bool shareSectionName(std::string_view name) {
    if (name.find_first_of("[]") != std::string_view::npos) return false;
    if (name.front() == ' ' || name.front() == '\t' || name.back() == ' ' || name.back() == '\t') return false;
    const std::string upper = platform::upperCase(std::string(name));
    return upper != "GLOBAL" && upper != "HOMES" && upper != "PRINTERS";
}

// The same name comes first, as the page's users know it; then the values' own checks.
platform::Error createShare(const platform::Context& ctx, const models::NasSambaCreateRequest& req) {
    for (const auto& s : NasServiceSambaStatus()) {
        if (s.ShareName == req.ShareName) return platform::Error("已存在同名samba共享");
    }
    if (anyControlChar({req.ShareName, req.RootPath, req.Username, req.Password}) || !shareSectionName(req.ShareName))
        return platform::Error(kShareInvalidParams);
    if (platform::Error e = checkShareUser(req.Username)) return e;
    if (platform::Error e =
            utils::BatchRun(ctx, {utils::kStopOnFailure, "uci commit samba4", "/etc/init.d/samba4 restart"}, 0))
        return e;
    (void)uci::LoadConfig("samba4", true);
    // The share works without the edit; a template that cannot be edited only costs root access.
    if (platform::Error e = enableRoot()) log().Warnf("edit {} failed, err={}", kSambaTemplate, e.message());
    auto sections = uci::GetSections("samba4", "sambashare");
    if (!sections) return platform::Error("internal error");
    if (addSambaUser(ctx, req.Username, req.Password)) return platform::Error(kSambaUserFailed);
    return addShareSection(ctx, req, sections->size());
}

}  // namespace

platform::Result<models::NasSambaCreateResponse> NasServiceSambaCreate(const platform::Context& ctx,
                                                                       platform::io::Reader& body) {
    models::NasSambaCreateRequest req;
    if (platform::Error e = getBody(req, body)) return platform::fail(e);
    if (req.ShareName.empty() || req.RootPath.empty() || req.Username.empty() || req.Password.empty())
        return platform::fail(kShareParamMissing);
    if (platform::Error e = inShareWriteTurn(ctx, [&] { return createShare(ctx, req); })) return platform::fail(e);
    auto address = shareAddress(ctx);
    if (!address) return platform::fail(address.error());
    return models::NasSambaCreateResponse{
        .Result = models::NasSambaCreateResponseResult{.SambaUrl = "smb://" + *address + "/" + req.ShareName}};
}

}  // namespace service
