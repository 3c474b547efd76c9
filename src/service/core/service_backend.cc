#include "service/core/service_backend.h"

#include "service/core/startup.h"
#include "service/dhns/dhns_setup.h"

namespace service {

SystemCPUTemperatureResponse ServiceBackend::GetSystemCpuTemperature(const platform::Context& ctx) const {
    return {.Result = SystemCPUTemperatureResponseResult{thermalZone->getCpuTemperature(ctx).value_or(0)}};
}

std::unique_ptr<ServiceBackend> NewServiceBackend() {
    auto s = std::make_unique<ServiceBackend>();
    s->thermalZone = chooseTemperatureSource();
    s->st = NewWanStats(log());
    s->lstats = NewLanStats(log());
    // The checkers and the outbound client start with the object; the DHNS set-up comes last.
    setupDhns(*s);
    return s;
}

}  // namespace service
