#include "service/service_backend.h"

namespace service {

SystemCPUTemperatureResponse ServiceBackend::GetSystemCpuTemperature(const platform::Context& ctx) const {
    return {.Result = SystemCPUTemperatureResponseResult{thermalZone->getCpuTemperature(ctx).value_or(0)}};
}

std::unique_ptr<ServiceBackend> NewServiceBackend() {
    auto s = std::make_unique<ServiceBackend>();
    s->thermalZone = chooseTemperatureSource();
    // Then, in this order: the WAN and LAN samplers with their tasks, the two reachability
    // checkers, the outbound HTTP client, and last the DHNS set-up.
    return s;
}

}  // namespace service
