/*
 * Stores the WebDAV server's settings in uci, asks the service to restart and builds the reply.
 * Input is checked in full before anything is written, and a failed batch returns before the
 * restart. Later steps do not undo the saved settings.
 */
#include "service/share/webdav_quick_setup.h"

#include <chrono>

#include "service/core/request_body.h"
#include "service/share/share_address.h"
#include "service/share/share_checks.h"
#include "uci/tree.h"
#include "utils/batch.h"
#include "utils/uci_batch.h"

namespace service {

platform::Result<models::NasWebdavCreateResponse> NasServiceWebdavCreate(const platform::Context& ctx,
                                                                         platform::io::Reader& body) {
    models::NasWebdavCreateRequest req;
    if (platform::Error e = getBody(req, body)) return platform::fail(e);
    if (req.RootPath.empty() || req.Username.empty() || req.Password.empty()) return platform::fail(kShareParamMissing);
    // uci batch reads one command per line, so a line break inside a value would split its set
    // command in two.
    if (anyControlChar({req.RootPath, req.Username, req.Password})) return platform::fail(kShareInvalidParams);
    // A batch on standard input: the password is on no command line.
    auto q = uciWord;
    // The commit comes last because the set lines are only staged until then.
    platform::Error err = utils::UCIBatchRun(
        ctx,
        {"set gowebdav.config.root_dir=" + q(req.RootPath), "set gowebdav.config.enable=1",
         "set gowebdav.config.username=" + q(req.Username), "set gowebdav.config.password=" + q(req.Password),
         "set gowebdav.config.allow_wan=1", "commit gowebdav"},
        "", 0);
    if (err) return platform::fail(err);
    (void)ctx.waitFor(std::chrono::milliseconds(1));
    (void)utils::BatchRun(ctx, {"/etc/init.d/gowebdav restart"}, 0);
    auto address = shareAddress(ctx);
    // An error here is returned although the settings are already committed and the restart has
    // been requested.
    if (!address) return platform::fail(address.error());
    models::NasWebdavCreateResponseResult r{.Username = req.Username};
    // The port as the store has it now: saved by the server's own set-up, not by this request.
    if (auto port = uci::GetLast("gowebdav", "config", "listen_port")) {
        // Without a stored port the request still succeeds, and WebdavUrl is left unset.
        r.WebdavUrl = "http://" + *address + ":" + *port;
    }
    return models::NasWebdavCreateResponse{.Result = std::move(r)};
}

}  // namespace service
