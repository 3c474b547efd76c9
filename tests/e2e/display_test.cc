// The front-panel display routes of tarnvale serve on its unix socket in the sandbox, on the
// demo router tree: the disk query, the disks with and without the naming script, the root
// file system when there is no disk, the temperature in both scales and the texts that stand
// for a missing WAN address.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>

#include "tarnvale_sandbox.h"

namespace {

// The lsblk answers in these tests are registered under exactly this argument list. run() expects
// nothing left unanswered, so a column added to the service's query has to be added here too.
const std::vector<std::string> kLsblk{
    "--output",
    "NAME,MOUNTPOINT,UUID,RO,SIZE,TYPE,FSTYPE,FSSIZE,FSUSED,FSUSE%,VENDOR,MODEL,PATH,PTTYPE,TRAN,SERIAL,LABEL",
    "--json", "-b"};

// Two data disks, listed out of order: the display sorts them by name.
const char* kTwoDisks = R"({"blockdevices":[
  {"name":"sdy","mountpoint":null,"uuid":null,"ro":false,"size":64000000000,"type":"disk","fstype":null,
   "fssize":null,"fsused":null,"fsuse%":null,"vendor":"Generic","model":"Flash","serial":null,
   "path":"/dev/sdy","pttype":"gpt","tran":"usb","label":null,"children":[
     {"name":"sdy1","mountpoint":"/mnt/usb","uuid":"u2","ro":false,"size":64000000000,"type":"part",
      "fstype":"ext4","fssize":"63000000000","fsused":"6300000000","fsuse%":"10%","vendor":null,"model":null,
      "serial":null,"path":"/dev/sdy1","pttype":"gpt","tran":null,"label":"usb"}]},
  {"name":"sdx","mountpoint":null,"uuid":null,"ro":false,"size":2000000000,"type":"disk","fstype":null,
   "fssize":null,"fsused":null,"fsuse%":null,"vendor":"ATA","model":"WDC","serial":"W1","path":"/dev/sdx",
   "pttype":"gpt","tran":"sata","label":null,"children":[
     {"name":"sdx1","mountpoint":"/mnt/data","uuid":"u1","ro":false,"size":1000000000,"type":"part",
      "fstype":"ext4","fssize":"984000000","fsused":"250000000","fsuse%":"25%","vendor":null,"model":null,
      "serial":null,"path":"/dev/sdx1","pttype":"gpt","tran":null,"label":"data"}]}
]})";

// `ask NAME QUERY_PATH` prints "== NAME", the Connection header and the body.
const std::string kDisplayPrelude = e2e::kShellWaits + R"sh(
set -u
S=/var/run/tarnvale/local.sock
ask() {
    echo "== $1"
    curl -s -D /tmp/head -o /tmp/body --unix-socket $S "http://localhost$2"
    tr -d '\r' </tmp/head | grep -i '^connection:'
    cat /tmp/body
}
tarnvale serve --unix $S >/tmp/serve.log 2>&1 &
up --unix-socket $S http://localhost/ || { echo "no unix listener"; exit 1; }
)sh";

// The figures that move from run to run, blanked: "cpu":N.
std::string steady(std::string text) {
    // Each key ends with its closing quote and colon, so "uptime": does not match inside
    // "uptimeHuman":, which has a loop of its own below.
    for (const char* key : {"\"cpu\":", "\"memory\":", "\"uptime\":"}) {
        // Resuming at at + 1 is enough: the replacement comes after the key, so the key's own
        // position does not move and the same match is not found twice.
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            // Only a run of digits is blanked: "cpu":37, becomes "cpu":N, while 3.5 would become
            // N.5 and a quoted value would get an N in front of it. A change of the value's form
            // therefore still fails the exact comparisons.
            size_t from = at + std::string(key).size(), to = from;
            while (to < text.size() && std::isdigit(static_cast<unsigned char>(text[to]))) ++to;
            text.replace(from, to - from, "N");
        }
    }
    // The reachability check of the address-less router may have ended by then.
    if (size_t at = text.find(R"("netErr":"NetFail",)"); at != std::string::npos) text.erase(at, 19);
    // The for header has no step, because the body moves the position itself; it ends once find
    // returns npos.
    for (size_t at = text.find("\"uptimeHuman\":\""); at != std::string::npos;) {
        // 15 is the length of "uptimeHuman":" with its opening quote, so from is the first
        // character of the text and to its closing quote.
        size_t from = at + 15, to = text.find('"', from);
        text.replace(from, to - from, "H");
        // The search goes on from the replaced value, behind the key just handled; starting at the
        // key again would loop for ever.
        at = text.find("\"uptimeHuman\":\"", from);
    }
    return text;
}

// Fixtures, answers and tools have to be in place before run(), since the service is started by
// the prelude in the same shell as the requests.
class Display : public e2e::TarnvaleSandbox {
protected:
    // The checks are EXPECT because a function that returns a value cannot use ASSERT. After a
    // failed script the caller still gets the map, and a block that was never printed reads as an
    // empty string there.
    std::map<std::string, std::string> run(const std::string& script) {
        auto r = sandbox_.shell(kDisplayPrelude + script);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(sandbox_.unanswered().empty());
        auto b = e2e::blocks(r.out);
        // The loop takes each entry by reference, so the text in the map itself is changed. Blocks
        // without the moving keys, such as the figures of stat, come through as they were.
        for (auto& [name, text] : b) text = steady(text);
        return b;
    }
    // Each lookup ends with status 1 and no output, so findmnt names no source device for any of
    // the four directories. The two-disk test accordingly expects "isRoot":false on both disks.
    void answerFindmnt() {
        for (const char* dir : {"/overlay", "/rom", "/boot", "/"})
            sandbox_.answer("findmnt", std::vector<std::string>{"-T", dir, "-o", "SOURCE"}, {"", "", 1});
    }
};

// One running service gets all four requests, so the differences between the replies come from the
// route and the disk query alone.
TEST_F(Display, DisksTemperatureAndNoWanAddress) {
    // The file holds thousandths of a degree: 45000 gives temp1 45, and 45 * 9 / 5 + 32 gives
    // temp2 113.
    sandbox_.fixture().write("/sys/class/thermal/thermal_zone0/temp", "45000\n");
    sandbox_.answer("lsblk", kLsblk, {kTwoDisks});
    answerFindmnt();
    // The naming script knows sdx only, and writes blank lines around the name.
    sandbox_.fixture().write("/srv/blockphy.sh",
                             "#!/bin/sh\n[ \"$1\" = /dev/sdx ] || exit 1\nprintf '\\nusb_sdx\\n\\n'\n", 0755);
    // The service finds the script under this path, while its text lies in the fixture tree; it
    // was written with mode 0755 because it has to be executable.
    sandbox_.addTool("/usr/libexec/blockphy.sh", sandbox_.fixture().root() + "/srv/blockphy.sh");
    // A copy of sleep named dockerd gives pgrep -x a process of that exact name. The wait is
    // needed because the process starts in the background and "simple" expects "dockerOk":true.
    auto b = run(R"sh(
cp /bin/sleep /tmp/dockerd
/tmp/dockerd 600 &
eventually pgrep -x dockerd >/dev/null
ask "st7789" /api/lcd/st7789/
ask "simple" "/api/lcd/simple/?disk=1&disk=0"
ask "st7789 without disks" "/api/lcd/st7789/?disk=0"
ask "simple without disks" "/api/lcd/simple/?disk=true"
)sh");
    // The total is the size of the whole disk, the percentage that of the partition with the
    // fraction dropped: for sdx 250000000 of 1000000000 is 25, although the disk has 2000000000;
    // for sdy 6.3 of 64 is 9.8, shown as 9 and not as lsblk's own 10%.
    const std::string disks =
        R"({"name":"sdx","used":"250.0 MB","total":"2.0 GB","usedInt":"250000000","totalInt":"2000000000",)"
        R"("isRoot":false,"usedPercent":25},{"name":"sdy","used":"6.3 GB","total":"64.0 GB","usedInt":"6300000000",)"
        R"("totalInt":"64000000000","isRoot":false,"usedPercent":9}])";
    // substr(14) cuts {"name":"sdx", from the shared text so that phyCandidate can be put in
    // behind the name. The name arrives without the script's blank lines, and sdy has no such key
    // because the script exits with 1 for it.
    EXPECT_EQ(b["st7789"],
              "Connection: close\n"
              R"({"dockerOk":false,"melkoryOk":false,"time":"","date":"","upload":"0","download":"0",)"
              R"("cpu":N,"memory":N,"temp1":45,"temp2":113,"ip":"DHCP error","disks":[)"
              R"({"name":"sdx","phyCandidate":"usb_sdx",)" +
                  disks.substr(14) + "}\n");
    // With disk given twice the first value, 1, decides. This route leaves out phyCandidate
    // although the naming script is installed.
    EXPECT_EQ(b["simple"],
              "Connection: close\n"
              R"({"dockerOk":true,"cpu":N,"memory":N,"temp1":45,"devices":0,"netErr":"dhcpError",)"
              R"("upload":"0","download":"0","uptime":N,"uptimeHuman":"H","disks":[)" +
                  disks + "}\n");
    // Without disks the key is missing altogether; an empty list would fail here.
    EXPECT_EQ(b["st7789 without disks"],
              "Connection: close\n"
              R"({"dockerOk":false,"melkoryOk":false,"time":"","date":"","upload":"0","download":"0",)"
              R"("cpu":N,"memory":N,"temp1":45,"temp2":113,"ip":"DHCP error"})"
              "\n");
    // disk=true does not count as a yes on this route: the reply has no disks, unlike the one for
    // disk=1.
    EXPECT_EQ(b["simple without disks"],
              "Connection: close\n"
              R"({"dockerOk":true,"cpu":N,"memory":N,"temp1":45,"devices":0,"netErr":"dhcpError",)"
              R"("upload":"0","download":"0","uptime":N,"uptimeHuman":"H"})"
              "\n");
}

// With an empty lsblk list the panel shows one entry named Root, whose figures are checked against
// those stat reports for / in the same sandbox.
TEST_F(Display, RootFileSystemWhenThereIsNoDisk) {
    // 37 degrees are 98.6 Fahrenheit: 98 on the panel.
    sandbox_.fixture().write("/sys/class/thermal/thermal_zone0/temp", "37000\n");
    sandbox_.answer("lsblk", kLsblk, {R"({"blockdevices":[]})"});
    answerFindmnt();
    // stat prints the block size, the number of blocks and the blocks available to ordinary users,
    // in the order in which they are read below.
    auto b = run(R"sh(
ask "st7789" /api/lcd/st7789/
echo "== figures"
stat -f -c '%S %b %a' /
)sh");
    std::istringstream figures(b["figures"]);
    uint64_t size = 0, blocks = 0, available = 0;
    figures >> size >> blocks >> available;
    // A failed read leaves blocks at 0, so this stops the test before figures that mean nothing
    // are compared.
    ASSERT_GT(blocks, 0u) << b["figures"];
    // The used figure moves with the machine's own writes: the total is exact, used near.
    const uint64_t total = size * blocks + 1, used = size * (blocks - available) + 1;
    EXPECT_THAT(b["st7789"], testing::HasSubstr(R"("temp1":37,"temp2":98,"ip":"DHCP error","disks":[{"name":"Root",)"));
    // A number after "KEY":, quoted or not.
    auto figure = [&](const std::string& key) -> uint64_t {
        // The first match in the reply is taken, which is enough with a single disk entry.
        const std::string& text = b["st7789"];
        size_t at = text.find("\"" + key + "\":");
        // A missing key reads as 0, which fails the comparison with the total instead of throwing.
        if (at == std::string::npos) return 0;
        // The 3 covers the key's two quotes and the colon: for totalInt the position moves by 11,
        // onto the value's opening quote.
        at += key.size() + 3;
        // stoull stops at the first character that is not a digit, so the rest of the reply needs
        // no cutting off.
        return std::stoull(text.substr(text[at] == '"' ? at + 1 : at));
    };
    // The expected total is one more than the product: 1000 blocks of 4096 bytes would give
    // 4096001.
    EXPECT_EQ(figure("totalInt"), total);
    // The tolerance is one percent of the total. Blocks reserved for root count as used, since the
    // figure is taken from the available blocks.
    EXPECT_NEAR(static_cast<double>(figure("usedInt")), static_cast<double>(used), total / 100.0);
    // The percentage is worked out from the served usedInt and not from stat's later figure, so
    // writes between the two cannot shift it.
    EXPECT_EQ(figure("usedPercent"), figure("usedInt") * 100 / total);
    EXPECT_THAT(b["st7789"], testing::HasSubstr(R"("isRoot":true)"));
}

// The first two requests succeed although lsblk is set to fail, which shows that disk=0 skips the
// inventory on both routes.
TEST_F(Display, WanAddressAndInventoryFailure) {
    sandbox_.fixture().write("/etc/fake-ubus/network.interface/dump.json",
                             R"({"interface":[{"interface":"wan","device":"eth0","proto":"dhcp","l3_device":"eth0",)"
                             R"("uptime":42,"dns-server":["1.1.1.1","9.9.9.9"],)"
                             R"("ipv4-address":[{"address":"203.0.113.5","mask":24}],)"
                             R"("route":[{"target":"0.0.0.0","mask":0,"nexthop":"203.0.113.1"}]}]})");
    // The status makes the error text: the reply says "exit status 1", and the message on standard
    // error does not appear in it.
    sandbox_.answer("lsblk", kLsblk, {"", "lsblk: failed\n", 1});
    answerFindmnt();
    auto b = run(R"sh(
ask "simple" "/api/lcd/simple/?disk=0"
ask "st7789" "/api/lcd/st7789/?disk=0"
ask "disks fail" /api/lcd/st7789/
)sh");
    EXPECT_THAT(b["simple"], testing::HasSubstr(R"("ipv4":"203.0.113.5","dnsList":["1.1.1.1","9.9.9.9"],)"));
    EXPECT_THAT(b["simple"], testing::Not(testing::HasSubstr("dhcpError")));
    // The closing brace directly behind the address also proves that no disks key follows.
    EXPECT_THAT(b["st7789"], testing::HasSubstr(R"("ip":"203.0.113.5"})"));
    // A failed inventory replaces the whole reply by an error; the temperature and address are not
    // sent without the disks.
    EXPECT_EQ(b["disks fail"], "Connection: close\n{\"error\":\"exit status 1\",\"success\":-1000}\n");
}

}  // namespace
