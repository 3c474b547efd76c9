// The maker's tunnel service: enabling it with an account token, its address, its device id.
#pragma once

#include <string>

#include "models/guide_service.h"
#include "platform/context.h"
#include "platform/error.h"
#include "platform/io.h"

namespace service {

// The device id the tunnel daemon reports; empty on any failure.
std::string tunnelDeviceId(const platform::Context& ctx);

// The stored tunnel address. While none is stored, one is made from the device id, a
// random number below 100 and the tunnel-naming settings, and stored; a failed store
// fails with "设置zunmesh地址失败" and the address.
platform::Result<std::string> tunnelAddress(const platform::Context& ctx);

// Enables the service with the token and restarts it. Fails with "zunmesh启动失败" and
// the script's standard error; a token holding a line break is refused ("请求解析失败").
platform::Error GuidePostZUNMESH(const platform::Context& ctx, platform::io::Reader& body);

// Stores the address as sent. Fails with "zunmesh地址信息保存失败" and the script's
// standard error; an address holding a line break is refused ("请求解析失败").
platform::Error GuidePostZUNMESHAddress(const platform::Context& ctx, platform::io::Reader& body);

// The device id and the service's local address; never fails.
platform::Result<models::GuideZunmeshConfigResponse> GuideGetZunmeshConfig(const platform::Context& ctx);

}  // namespace service
