// The status records of the front-panel displays: load, memory, temperature, WAN addresses
// and reachability, WAN throughput and, when asked, the disks. Each takes at least the one
// second of the CPU measurement.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "models/lcd.h"
#include "platform/context.h"
#include "platform/error.h"
#include "service/core/service_backend.h"

namespace service {

// The query value `disk` asks for the disk list when it is empty (or absent) or exactly "1".
bool lcdWantsDisks(std::string_view disk);

// Degrees Fahrenheit in integer arithmetic, truncated as the panel shows them.
int64_t lcdFahrenheit(int64_t celsius);

// The ST7789 panel's short error for a reachability text; empty for the others.
std::string lcdSt7789NetErr(std::string_view networkInfo);

platform::Result<models::LcdSimpleResponse> LcdSimple(const platform::Context& ctx, ServiceBackend& s, bool withDisks);
platform::Result<models::LcdSt7789Response> LcdSt7789(const platform::Context& ctx, ServiceBackend& s, bool withDisks);

}  // namespace service
