// The disk list built from recorded outputs of a large NAS: 24 disks of 8 partitions,
// each mounted, four of them array members. The peer is decoding the same lsblk listing
// into a free-form JSON value, the least any reader of it must do.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/json/json.h"
#include "service/storage/disk_status.h"
#include "service/storage/parted_info.h"

namespace {

// diskName() adds a single letter, so this may not pass 26; 24 gives sda to sdx, and the mdstat
// line below names partitions up to sdx1.
constexpr int kDisks = 24;
constexpr int kParts = 8;
// An exact eighth of the disk, 62513482752 bytes, which is also a whole number of 512-byte
// sectors, 122096646; parted() divides by 512 and would drop a remainder.
constexpr uint64_t kPartSize = 500107862016ull / kParts;

std::string diskName(int d) { return std::string("sd") + static_cast<char>('a' + d); }

// Builds the listing as one line of JSON by hand, so the quotes and brackets in the pieces must
// balance. Sizes are written as bare numbers, while fssize, fsused and fsuse% are strings in the
// partitions and null in the disks.
std::string listing() {
    std::string out = R"({"blockdevices":[)";
    for (int d = 0; d < kDisks; ++d) {
        std::string name = diskName(d);
        out += std::string(d ? "," : "") + R"({"name":")" + name +
               R"(","mountpoint":null,"uuid":null,"ro":false,"size":500107862016,"type":"disk","fstype":null,)"
               R"("fssize":null,"fsused":null,"fsuse%":null,"vendor":"ATA     ","model":"WDC WD5000AAKX-0",)"
               R"("serial":"WD-WCC2E)" +
               std::to_string(1000 + d) + R"(","path":"/dev/)" + name +
               R"(","pttype":"gpt","tran":"sata","label":null,"children":[)";
        for (int p = 1; p <= kParts; ++p) {
            std::string part = name + std::to_string(p);
            // The comma goes before each partition but the first, so the array has no trailing
            // comma, which JSON forbids.
            out += std::string(p > 1 ? "," : "") + R"({"name":")" + part + R"(","mountpoint":"/mnt/)" + part +
                   R"(","uuid":"6a1f0c2e-)" + part + R"(","ro":false,"size":)" + std::to_string(kPartSize) +
                   R"(,"type":"part","fstype":"ext4","fssize":"61255492000","fsused":"1234567890","fsuse%":"2%",)"
                   R"("vendor":null,"model":null,"serial":null,"path":"/dev/)" +
                   part + R"(","pttype":"gpt","tran":null,"label":null})";
        }
        out += "]}";
    }
    return out + "]}\n";
}

// Writes a table of sector ranges whose end is inclusive, hence the minus one: partition 1 runs
// from 2048 to 122098693 and partition 2 starts at 122098694.
std::string parted(const std::string& name) {
    std::string out = "BYT;\n/dev/" + name + ":976773168s:scsi:512:512:gpt:ATA WDC WD5000AAKX-0:;\n";
    uint64_t sectors = kPartSize / 512, start = 2048;
    for (int p = 1; p <= kParts; ++p, start += sectors) {
        out += std::to_string(p) + ":" + std::to_string(start) + "s:" + std::to_string(start + sectors - 1) +
               "s:" + std::to_string(sectors) + "s:ext4:data:;\n";
    }
    return out;
}

// Every partition mounted, writable and a quarter used; sdw to sdx in an array.
struct RecordedProbe : service::DiskProbe {
    std::string mounts, blockInfo;
    const std::string mdstat = "md0 : active raid10 sdu1[0] sdv1[1] sdw1[2] sdx1[3]\n";
    // Both texts get one line for each of the 192 partitions, in the order and with the UUIDs of
    // listing(), so the entry of a late disk has many lines ahead of it.
    RecordedProbe() {
        for (int d = 0; d < kDisks; ++d) {
            for (int p = 1; p <= kParts; ++p) {
                std::string part = diskName(d) + std::to_string(p);
                mounts += "/dev/" + part + " on /mnt/" + part + " type ext4 (rw,relatime)\n";
                blockInfo += "/dev/" + part + ": UUID=\"6a1f0c2e-" + part + "\" VERSION=\"1.0\" TYPE=\"ext4\"\n";
            }
        }
    }
    bool readOnly(const std::string&) override { return false; }
    std::string raidMember(const std::string& name) override { return service::raidMemberIn(mdstat, name); }
    // value_or() takes its argument already evaluated, so raidMember() is called each time, even
    // when the mount is found; its answer counts only for a name that has no mount point in
    // mounts.
    std::string mountPoint(const std::string& name) override {
        return service::mountPointIn(mounts, name).value_or(raidMember(name));
    }
    std::string uuidOf(const std::string& path) override { return service::uuidIn(blockInfo, path); }
    // Gives the same answer for each path, but hands the text to usageIn() anew each time, so that
    // reading it is part of the measured work.
    service::PartitionUsage usage(const std::string&) override {
        return service::usageIn(
            "Filesystem 1K-blocks Used Available Use% Mounted on\n"
            "/dev/sda1 61255492 15313873 45941619  25% /mnt/sda1\n");
    }
};

const service::SystemSources kSources{.bootParts = {"/dev/mmcblk0p3", "/dev/mmcblk0p2", "", "overlayfs:/overlay"},
                                      .dockerPart = "NOTFOUND"};

void BM_JsonPeer(benchmark::State& state) {
    const std::string text = listing();
    for (auto _ : state) {
        platform::json::Value v;
        benchmark::DoNotOptimize(platform::json::unmarshal(text, v));
    }
    // The total over all iterations, from which the library works out bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonPeer)->Unit(benchmark::kMicrosecond);

// The whole NAS list from the listing: decode, reduce, filter, sum, flag, write the reply.
void BM_DiskList(benchmark::State& state) {
    const std::string text = listing();
    RecordedProbe probe;
    size_t disks = 0;
    for (auto _ : state) {
        auto devices = service::parseDiskInfo(text);
        auto list = service::buildDisksStatus(*devices, kSources, probe);
        disks = list.Disks.size();
        benchmark::DoNotOptimize(platform::json::marshal(list));
    }
    state.counters["disks"] = static_cast<double>(disks);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DiskList)->Unit(benchmark::kMicrosecond);

// Every disk's partition table, as the RAID and SMART reads ask for it.
void BM_PartedTables(benchmark::State& state) {
    std::vector<std::pair<std::string, std::string>> outputs;
    // The tables are made before the loop, so only buildPartedInfo() is timed; one iteration
    // covers all 24 of them.
    for (int d = 0; d < kDisks; ++d) outputs.emplace_back(diskName(d), parted(diskName(d)));
    RecordedProbe probe;
    for (auto _ : state) {
        for (const auto& [name, out] : outputs)
            benchmark::DoNotOptimize(service::buildPartedInfo(name, true, out, kSources, probe));
    }
}
BENCHMARK(BM_PartedTables)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
