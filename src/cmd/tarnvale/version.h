// The version texts of the program: the version constant and the build stamp.
#pragma once

#include "cmd/tarnvale/version_stamp.h"
#include "platform/flags/app.h"
#include "service/system/system_version.h"

namespace cmd {

inline constexpr const char* Version = service::kTarnvaleVersion;

// `version`: the version alone, or with `more` the version, revision and date on one line.
platform::flags::Command versionCommand();

}  // namespace cmd
