#include "service/guide/guide_pppoe.h"

#include "platform/quote.h"
#include "service/core/request_body.h"
#include "service/guide/guide_errors.h"
#include "service/guide/guide_lan_switches.h"
#include "service/guide/guide_network_reads.h"
#include "uci/tree.h"
#include "utils/batch.h"

namespace service {
namespace {

constexpr const char* kUnfitCredentials = "account or password holds a line break or a NUL byte";

// One word of a batch line; `uci` cannot keep a line break (its files and batch lines end
// there) or a NUL (its strings end there) intact.
platform::Result<std::string> batchWord(const std::string& value) {
    auto quoted = platform::uciQuote(value);
    if (!quoted || value.find('\0') != std::string::npos) return platform::fail(kUnfitCredentials);
    return quoted;
}

// The credentials go through a batch on standard input: a command line is readable by every user.
platform::Error uciSetPppoeWithoutCommit(const platform::Context& ctx, const std::string& quotedAccount,
                                         const std::string& quotedPassword) {
    return utils::BatchRun(
        ctx,
        {utils::kStopOnFailure, "uci set network.wan.proto='pppoe'", "uci -q batch <<-'EOF' > /dev/null",
         "set network.wan.username=" + quotedAccount, "set network.wan.password=" + quotedPassword, "EOF",
         // Options that may be absent.
         utils::kGoOnFailure, "uci del network.wan.dns", "uci del network.wan.peerdns",
         "uci del network.wan.defaultroute", utils::kStopOnFailure, "uci set network.lan.defaultroute=0"},
        0);
}

}  // namespace

platform::Result<models::GuidePppoeStatusResponse> GuideGetPPPOE(const platform::Context&) {
    if (!IsWanPresent()) return models::GuidePppoeStatusResponse{.Error = kWanNotExists, .Success = kCodeWanNotExists};
    return models::GuidePppoeStatusResponse{.Result = models::GuidePppoeStatusResponseResult{
                                                .Account = uci::GetLast("network", "wan", "username").value_or(""),
                                                .Password = uci::GetLast("network", "wan", "password").value_or("")}};
}

platform::Error GuidePostPPPOE(const platform::Context& ctx, platform::io::Reader& body) {
    models::GuidePppoeRequest req;
    if (platform::Error e = getBody(req, body)) return e;
    if (req.Account.empty() || req.Password.empty()) return platform::Error(kMissingParams);
    auto account = batchWord(req.Account);
    if (!account) return account.error();
    auto password = batchWord(req.Password);
    if (!password) return password.error();
    if (platform::Error e = uciSetPppoeWithoutCommit(ctx, *account, *password)) return e;
    return commitWanMode(ctx, req.EnableLanDhcp);
}

}  // namespace service
