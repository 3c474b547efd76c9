/*
 * Tells which partitions and disks carry the running system or the container storage.
 * readSystemSources takes one snapshot, and the two marking functions compare a partition with it
 * by path or by device name. They set the system and container flags but never clear them, so one
 * matching partition marks its disk for good.
 */
#include "service/storage/part_status.h"

#include "service/storage/boot_sources.h"

namespace service {

SystemSources readSystemSources(const platform::Context& ctx) {
    return SystemSources{
        .bootParts = getBootParts(ctx), .dockerPart = getDockerPart(ctx), .systemDevices = systemDeviceNames()};
}

void fillPartStatus(DiskProbe& probe, models::NasDiskInfo& disk, models::PartitionInfo& part,
                    const SystemSources& sources) {
    part.IsReadOnly = probe.readOnly(part.MountPoint);
    for (const auto& source : sources.bootParts) {
        if (part.Path == source) {
            part.IsSystemRoot = disk.IsSystemRoot = true;
            break;
        }
    }
    if (part.Path == sources.dockerPart) {
        part.IsDockerRoot = disk.IsDockerRoot = true;
    } else if (part.MountPoint == "/rom" && sources.dockerPart == "/dev/loop0") {
        // Only the disk is flagged here, not the /rom partition.
        disk.IsDockerRoot = true;
    }
}

void markSystemDevice(const SystemSources& sources, models::NasDiskInfo& disk, models::PartitionInfo& part) {
    if (!part.Name.empty() && sources.systemDevices.contains(part.Name)) part.IsSystemRoot = disk.IsSystemRoot = true;
}

}  // namespace service
