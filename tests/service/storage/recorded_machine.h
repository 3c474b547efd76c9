// A router answered from recorded command outputs: the fake executor gets one rule per
// command the inventory runs, the fixture tree holds /proc and /sys. Anything the
// record does not hold fails the test (the fake has no rule for it).
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/quote.h"
#include "service/storage/disk_probe.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"

namespace storagetest {

inline const std::string kLsblk =
    "lsblk --output NAME,MOUNTPOINT,UUID,RO,SIZE,TYPE,FSTYPE,FSSIZE,FSUSED,FSUSE%,VENDOR,MODEL,PATH,PTTYPE,TRAN,"
    "SERIAL,LABEL --json -b";

struct Recorded {
    std::string lsblk = R"({"blockdevices":[]})";
    int lsblkStatus = 0;
    // findmnt's second line for /overlay, /rom, /boot and / (absent: findmnt fails).
    std::map<std::string, std::string> bootSources;
    std::string dataRoot;                                // uci's answer; empty: uci fails
    std::map<std::string, std::string> dataRootSources;  // findmnt -T DIR -v
    std::set<std::string> readOnly;                      // mount points where touch fails
    std::string mount;
    std::string blockInfo;
    std::map<std::string, std::string> df;        // by device name
    std::map<std::string, std::string> parted;    // by device name
    std::map<std::string, std::string> smartctl;  // by device name
    bool smartdRunning = false;
};

inline std::string afterPrefix(const std::string& s, const std::string& prefix) {
    return s.starts_with(prefix) ? s.substr(prefix.size()) : std::string();
}

inline void install(testsupport::FakeExecutor& fake, const Recorded& r) {
    using platform::shellQuote;
    using testsupport::Reply;
    fake.onScript(kLsblk, Reply{r.lsblk, "", r.lsblkStatus});
    for (const char* dir : {"/overlay", "/rom", "/boot", "/"}) {
        auto it = r.bootSources.find(dir);
        fake.onScript(std::string("findmnt -T ") + dir + "  -o SOURCE|sed -n 2p",
                      it == r.bootSources.end() ? Reply{"", "", 1} : Reply{it->second + "\n"});
    }
    fake.onScript("uci get dockerd.globals.data_root",
                  r.dataRoot.empty() ? Reply{"", "uci: Entry not found", 1} : Reply{r.dataRoot + "\n"});
    for (const auto& [dir, source] : r.dataRootSources)
        fake.onScript("findmnt -T " + shellQuote(dir) + " -v -o SOURCE|sed -n 2p", Reply{source + "\n"});
    for (const auto& dir : r.readOnly)
        fake.onScript("touch " + shellQuote(dir + "/.readonly_test"), Reply{"", "Read-only file system", 1});
    fake.on([](const platform::exec::Command& c) { return testsupport::scriptOf(c).starts_with("touch '"); }, {});
    fake.on([](const platform::exec::Command& c) { return testsupport::scriptOf(c).starts_with("rm -f '"); }, {});
    fake.onScript("mount", Reply{r.mount});
    fake.onScript("block info", Reply{r.blockInfo});
    for (const auto& [name, out] : r.df) fake.onScript("df " + shellQuote("/dev/" + name), Reply{out});
    for (const auto& [name, out] : r.parted)
        fake.onScript("parted -s -m " + shellQuote("/dev/" + name) + " unit s print free", Reply{out});
    for (const auto& [name, out] : r.smartctl)
        fake.onScript("smartctl -H -A -i -n standby -f brief " + shellQuote("/dev/" + name), Reply{out, "", 4});
    fake.on([](const platform::exec::Command& c) { return !c.argv.empty() && c.argv[0] == "pgrep"; },
            r.smartdRunning ? Reply{"1234\n"} : Reply{"", "", 1});
}

// Answers the partition-table reader's questions from recorded outputs.
struct TableProbe : service::DiskProbe {
    std::string mounts;                     // `mount` output
    std::string blockInfo;                  // `block info` output
    std::map<std::string, std::string> df;  // by device name
    std::set<std::string> readOnlyDirs;
    std::string mdstat;

    bool readOnly(const std::string& dir) override { return readOnlyDirs.contains(dir); }
    std::string raidMember(const std::string& name) override { return service::raidMemberIn(mdstat, name); }
    std::string mountPoint(const std::string& name) override {
        return service::mountPointIn(mounts, name).value_or(raidMember(name));
    }
    std::string uuidOf(const std::string& path) override { return service::uuidIn(blockInfo, path); }
    service::PartitionUsage usage(const std::string& name) override {
        auto it = df.find(name);
        return service::usageIn(it == df.end() ? "" : it->second);
    }
};

}  // namespace storagetest
