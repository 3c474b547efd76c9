// A router with a system disk, three free disks (one NVMe), a disk with a mounted partition
// and the two members of array md0, answered from recorded outputs; /proc/mdstat, /dev and
// /etc/config/mdadm in a fixture tree.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/io.h"
#include "service/storage/prepared_machine.h"
#include "service/storage/recorded_machine.h"

namespace storagetest {

// Builds one lsblk device object. The name is reused in the path, model and serial, so disk("sdb",
// "usb") gives model "Dsdb" and serial "Ssdb". `children` is pasted raw between the brackets: pass
// finished JSON objects or nothing.
inline std::string disk(const std::string& name, const std::string& tran, const std::string& children = "") {
    return R"({"name":")" + name + R"(","size":2000000000,"type":"disk","path":"/dev/)" + name +
           R"(","pttype":"gpt","tran":")" + tran + R"(","vendor":"ACME","model":"D)" + name + R"(","serial":"S)" +
           name + R"(","children":[)" + children + "]}";
}
// An empty mountPoint becomes a bare JSON null, as for an unmounted partition, and not an empty
// string.
inline std::string part(const std::string& name, const std::string& mountPoint) {
    return R"({"name":")" + name + R"(","size":1900000000,"type":"part","fstype":"ext4","path":"/dev/)" + name +
           R"(","mountpoint":)" + (mountPoint.empty() ? std::string("null") : "\"" + mountPoint + "\"") + "}";
}

// sdf1 and sdg1 look like plain unmounted partitions here, just as sdc1 does. Only kMdstat ties
// them to md0, so the two texts must keep the same names.
inline const std::string kRaidLsblk =
    R"({"blockdevices":[{"name":"sda","size":8000000000,"type":"disk","path":"/dev/sda","pttype":"gpt",)"
    R"("children":[{"name":"sda1","mountpoint":"/overlay","size":7000000000,"type":"part","fstype":"ext4",)"
    R"("path":"/dev/sda1"}]},)" +
    disk("sdb", "usb") + "," + disk("sdc", "sata", part("sdc1", "")) + "," + disk("nvme0n1", "nvme") + "," +
    disk("sde", "usb", part("sde1", "/mnt/e")) + "," + disk("sdf", "sata", part("sdf1", "")) + "," +
    disk("sdg", "sata", part("sdg1", "")) + "]}";

inline const std::string kMdstat =
    "Personalities : [raid1] [raid6] [raid5] [raid4]\n"
    "md0 : active raid1 sdg1[1] sdf1[0]\n"
    "      1952382976 blocks super 1.2 [2/2] [UU]\n\nunused devices: <none>\n";

// 3906250 sectors of 512 bytes are the 2000000000 bytes that disk() reports. The text ends in a
// newline so that partition lines can be appended.
inline std::string partedHead(const std::string& name, const std::string& label) {
    return "BYT;\n/dev/" + name + ":3906250s:scsi:512:512:" + label + ":ACME D" + name + ":;\n";
}

// The inventory's answers, with `mounts` mounted besides the overlay and /mnt/e.
inline void installRaid(testsupport::FakeExecutor& fake, const std::string& blockInfo = "",
                        const std::string& mounts = "") {
    // sda, sdf and sdg get no parted answer, so a test that reads their tables has no rule to
    // match. `mounts` follows a finished line and must hold whole lines itself. md0's 3904765952
    // sectors equal the 1952382976 one-KiB blocks in kMdstat; change both together.
    install(fake, {.lsblk = kRaidLsblk,
                   .bootSources = {{"/overlay", "/dev/sda1"}, {"/", "overlayfs:/overlay"}},
                   .mount = "/dev/sda1 on /overlay type ext4 (rw)\n/dev/sde1 on /mnt/e type ext4 (rw)\n" + mounts,
                   .blockInfo = blockInfo,
                   .df = {{"sda1", ""}, {"sde1", ""}, {"md0", ""}},
                   .parted = {{"sdb", partedHead("sdb", "gpt")},
                              {"sdc", partedHead("sdc", "gpt") + "1:2048s:3905535s:3903488s:ext4::raid;\n"},
                              {"nvme0n1", partedHead("nvme0n1", "unknown")},
                              {"md0",
                               "BYT;\n/dev/md0:3904765952s:md:512:512:loop:Linux Software RAID Array:;\n"
                               "1:0s:3904765951s:3904765952s:ext4::;\n"}}});
    // Matched by prefix, so whichever array is asked about reports two active devices.
    fake.on([](const platform::exec::Command& c) { return testsupport::scriptOf(c).starts_with("mdadm -D '"); },
            {"    Active Devices : 2\n"});
}

// What ran besides the inventory's reads.
inline std::vector<std::string> changesOf(testsupport::FakeExecutor& fake) { return StagedMachine(fake).changes(); }

// SetUp prepares only the files. Each test calls install() itself before running the code, since
// the block info and extra mounts differ between tests.
class RaidMachine : public testing::Test {
protected:
    void SetUp() override {
        fx_.write("/proc/mdstat", kMdstat);
        fx_.write("/dev/md0", "");
        fx_.write("/etc/config/mdadm", "config mdadm\n\toption email 'root'\n\nconfig array\n\toption uuid 'x'\n");
    }
    // This name hides the namespace's install() inside the fixture, hence the separate
    // installRaid().
    void install(const std::string& blockInfo = "", const std::string& mounts = "") {
        installRaid(fake_, blockInfo, mounts);
    }
    std::vector<std::string> changes() { return changesOf(fake_); }

    testsupport::FixtureTree fx_;
    testsupport::FakeExecutor fake_;
};

// Expected script text, compared as a whole. It zeroes 8192 blocks of 4096 bytes, 32 MiB, before
// the label is written; the other order would wipe the new table. `set -e` keeps parted from
// running after a failed dd.
inline std::string erase(const std::string& disk) {
    return "set -e\ndd if=/dev/zero of='" + disk + "' bs=4096 count=8192\nparted -a optimal -s '" + disk +
           "' mklabel gpt\n";
}
inline std::string raidPart(const std::string& disk) {
    return "parted -a opt '" + disk + "' mkpart primary ext4 16M 100% set 1 raid on";
}
// Index -1 means the section added last, so the add has to come first. The quotes span key and
// value, which keeps the shell from treating the brackets as a pattern.
inline std::string addArray(const std::string& device, const std::string& uuid) {
    return "set -e\nuci add mdadm array\nuci set 'mdadm.@array[-1].device=" + device +
           "'\nuci set 'mdadm.@array[-1].uuid=" + uuid + "'\n";
}

}  // namespace storagetest
