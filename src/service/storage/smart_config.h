// The smartd settings as /etc/smartd.conf holds them.
#pragma once

#include <string_view>

#include "models/smart.h"
#include "platform/context.h"
#include "platform/error.h"

namespace service {

inline constexpr const char* kSmartdConf = "/etc/smartd.conf";

// The settings written in `conf`; `running` is whether smartd runs, which the file's
// state line overrides.
models::SmartConfigResponseResult parseSmartConfig(std::string_view conf, bool running);

// Fails with "smartd.conf文件不存在" when there is no /etc/smartd.conf.
platform::Result<models::SmartConfigResponseResult> readSmartConfig(const platform::Context& ctx);
platform::Result<models::SmartConfigResponse> SmartGetConfig(const platform::Context& ctx);

}  // namespace service
