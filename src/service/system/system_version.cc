/*
 * Asks ubus for the system board record, decodes it into local structs and copies the parts into
 * the version response. A failed call is passed on as it is, and only the model of some x86 boards
 * is rewritten on the way.
 */
#include "service/system/system_version.h"

#include <string>

#include "service/core/ubus.h"

namespace service {
namespace {

struct systemRelease {
    std::string Description;
    std::string Target;
};

struct systemBaord {
    std::string Kernel;
    std::string Model;
    systemRelease Release;
};

// What x86 firmware without a vendor model string reports as its model.
constexpr const char* kUnsetX86Model = "Default string Default string";

}  // namespace
}  // namespace service

// The specialisations belong in a namespace that encloses the template, so service is closed here
// and reopened below. They must stay ahead of SystemVersion, whose ubus call decodes through them.
template <>
constexpr auto platform::json::fields<service::systemRelease>() {
    return std::tuple{json::field("description", &service::systemRelease::Description),
                      json::field("target", &service::systemRelease::Target)};
}

template <>
constexpr auto platform::json::fields<service::systemBaord>() {
    using R = service::systemBaord;
    return std::tuple{json::field("kernel", &R::Kernel), json::field("model", &R::Model),
                      json::field("release", &R::Release)};
}

namespace service {

platform::Result<models::SystemVersionResponse> SystemVersion(const platform::Context& ctx) {
    systemBaord board;
    if (platform::Error e = UbusCallWithObject(ctx, "system", "board", board)) return platform::fail(e);
    // Both tests must hold: target "x86/64" with the unset string gives "x86 Generic", while an
    // answer without a release has an empty Target and keeps its model.
    if (board.Release.Target.starts_with("x86") && board.Model == kUnsetX86Model) board.Model = "x86 Generic";
    return models::SystemVersionResponse{.Result = models::SystemVersionResponseResult{
                                             .FirmwareVersion = board.Release.Description,
                                             .KernelVersion = board.Kernel,
                                             .Model = board.Model,
                                             .Tarnvale = kTarnvaleVersion,
                                         }};
}

}  // namespace service
