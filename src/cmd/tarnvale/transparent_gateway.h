// `get-transparent-gateway` and `set-transparent-gateway`: the gateway-router (side-router)
// set-up from the command line, for scripts; neither reports failure through its status.
#pragma once

#include "platform/flags/app.h"

namespace cmd {

// Prints the current set-up as one line of compact JSON.
platform::flags::Command getTransparentGatewayCommand();

// Applies the set-up of its flags and prints "OK" or "FAILED, err= ...", or with `json`
// {"result":"OK"} or {"message":"...","result":"FAILED"}.
platform::flags::Command setTransparentGatewayCommand();

}  // namespace cmd
