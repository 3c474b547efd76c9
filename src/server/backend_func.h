// The route handler of the back end, bound to the one service object.
#pragma once

#include <functional>

#include "platform/context.h"
#include "platform/error.h"
#include "platform/http/router.h"

namespace server {

// Either writes one complete reply and returns nil, or writes nothing and returns the error,
// which the gate answers; never both. The parameters are always empty: no path has any.
using backendFunc = std::function<platform::Error(const platform::Context&, platform::http::ResponseWriter&,
                                                  platform::http::Request&, const platform::http::Params&)>;

}  // namespace server
