// The WAN-side network status with the reachability result, and the mark that
// the first set-up is finished.
#pragma once

#include "models/network.h"
#include "platform/context.h"
#include "platform/error.h"
#include "service/checkers/checker_online.h"

namespace service {

// `checker` may be null: then no reachability is reported. With `markSetup`, a
// result that shows the router online records the set-up as finished; a failed
// record is the error.
platform::Result<models::NetworkStatusResponse> NetworkStatus(const platform::Context& ctx,
                                                              NetworkOnlineChecker* checker, bool markSetup);

// Sets tarnvale.main.setup to 1 unless it already is.
platform::Error markSetupFinish(const platform::Context& ctx);

}  // namespace service
