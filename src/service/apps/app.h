// The app group: is a store app installed or running, install one, list the installed ones.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "models/app.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"
#include "service/apps/app_installer.h"

namespace service {

// Whether `name` can name a package: it becomes part of a path and a pattern.
bool validAppName(std::string_view name);

// True when /usr/lib/opkg/info/<name>.control can be inspected.
bool CheckAppIsInstalled(std::string_view name);
// True when a process is named after the app (or begins with its name), with or without a path.
bool CheckAppIsRunning(const platform::Context& ctx, std::string_view name);

platform::Result<models::AppCheckResponse> AppCheck(const platform::Context& ctx, platform::io::Reader& body);
// Starts the installation and returns at once; the reply is {"detail":"installing","success":0}.
platform::Error AppInstall(AppInstaller& installer, platform::io::Reader& body);
inline constexpr const char* kAppInstallingDetail = "installing";

// The metadata files (*.json) of router folder `dir`, in name order; unreadable or malformed ones are skipped.
platform::Result<std::vector<models::AppInstalled>> readApplistFromPath(std::string dir);
// The apps installed from the store; [] when the list cannot be read.
models::AppInstalledListResponse AppInstalledList();

}  // namespace service
