/*
 * Rebuilds the device list in the smartd settings from the disks found now and writes the settings
 * back. A disk that is already known keeps its entry, a new one gets the default limits, and an
 * entry whose disk is not found drops out.
 */
#include "service/storage/smart_reload.h"

#include <algorithm>

#include "service/storage/smart_config.h"
#include "service/storage/smart_config_write.h"
#include "service/storage/smart_list.h"

namespace service {

void SmartReloadDisks() {
    const platform::Context ctx = platform::Context::background();
    auto settings = readSmartConfig(ctx);
    if (!settings) return;
    auto list = SmartGetList(ctx);
    if (!list) return;
    // value_or returns a copy, which this reference keeps alive.
    const auto& known = settings->Devices.value_or(std::vector<models::SmartConfigDevice>{});
    // Stays unset when there is no disk, so Devices is then absent and not an empty list.
    std::optional<std::vector<models::SmartConfigDevice>> devices;
    for (const auto& disk : list->Result->Disks.value_or(std::vector<models::SmartInfo>{})) {
        models::SmartConfigDevice device{.DevicePath = disk.Path, .TmpDiff = 5, .TmpMax = 50};
        auto same = std::find_if(known.begin(), known.end(), [&](const auto& d) { return d.DevicePath == disk.Path; });
        if (same != known.end()) device = *same;
        if (!devices) devices.emplace();
        devices->push_back(std::move(device));
    }
    settings->Devices = std::move(devices);
    smartSetConfig(ctx, *settings);
}

}  // namespace service
