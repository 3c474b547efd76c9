/*
 * Asks the `ota` tool whether an update exists, and stores in uci whether the automatic check is
 * switched off.
 */
#include "service/system/system_update.h"

#include "platform/exec/exec.h"
#include "service/core/request_body.h"
#include "service/system/system_errors.h"
#include "utils/batch.h"

namespace service {

platform::Result<models::SystemCheckUpdateResponse> SystemCheckUpdate(const platform::Context& ctx) {
    auto [out, err] = utils::BatchOutput(ctx, {"ota check"}, 0);
    using Result = models::SystemCheckUpdateResponseResult;
    if (!err) return models::SystemCheckUpdateResponse{.Result = Result{.Msg = std::move(out), .NeedUpdate = true}};
    const auto* exit = err.as<platform::exec::ExitError>();
    // Status 1 is taken as the answer that nothing newer exists, not as a failure. Other statuses,
    // and errors that are not an exit status, are returned as errors.
    if (exit && exit->status() == 1) return models::SystemCheckUpdateResponse{.Result = Result{.Msg = kAlreadyLatest}};
    return platform::fail(err);
}

platform::Error SystemAutoCheckUpdate(const platform::Context& ctx, platform::io::Reader& body) {
    models::SystemAutoCheckUpdateRequest req;
    if (getBody(req, body)) return platform::Error(kBadRequestBody);
    std::vector<std::string> lines;
    // The stored option is the reverse of the request: enabling deletes the flag, disabling sets
    // it to 1. The commit is needed because uci only stages a change until then.
    if (req.Enable)
        lines = {"uci delete tarnvale.main.disable_update_check", "uci commit tarnvale"};
    else
        lines = {"uci set tarnvale.main.disable_update_check=1", "uci commit tarnvale"};
    if (utils::BatchRun(ctx, lines, 0)) return platform::Error("设置失败");
    return {};
}

}  // namespace service
