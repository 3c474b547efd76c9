// The nas rows: behind the gate, reaching their operations; and the disk status answered
// in the sandbox by the real shell and the answer-table tools, byte for byte.
#include "server/nas_routes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/http/recorder.h"
#include "server/route_table_fixture.h"
#include "server/router_init.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Reply;

const std::string kStatus = "nas/disk/status/";
// The fake compares the script text, so this must match the operation's command to the letter,
// column order included.
const std::string kLsblkScript =
    "lsblk --output NAME,MOUNTPOINT,UUID,RO,SIZE,TYPE,FSTYPE,FSSIZE,FSUSED,FSUSE%,VENDOR,MODEL,PATH,PTTYPE,TRAN,"
    "SERIAL,LABEL --json -b";

// The whole reply as the handler wrote it, asked with the live session.
std::pair<std::string, std::string> typeAndBody(platform::http::Router& router, const std::string& path) {
    // Goes to the router directly because the test needs the Content-Type that was sent as well as
    // the body. The request gets an empty body reader and the live session header.
    auto r = platform::http::Request::make("GET", path).value();
    r.header().set("X-Forwarded-Sid", servertest::kLive);
    r.setBody(std::make_shared<platform::io::StringReader>(""));
    platform::http::Recorder w;
    router.serve(w, r);
    return {w.sentHeader().get("Content-Type"), w.body()};
}

class NasRoutes : public servertest::RouteTable {
protected:
    void SetUp() override { build(); }
};

TEST_F(NasRoutes, DiskStatus) {
    // The tool's own message goes to the error output, yet the reply is expected to say only "exit
    // status 1".
    fake_.onScript(kLsblkScript, {"", "lsblk: unknown column: FSSIZE", 1});
    // Makes every other command fail as well, and stands after the script rule so that lsblk keeps
    // its own answer.
    fake_.on([](const platform::exec::Command&) { return true; }, Reply{"", "", 1});

    EXPECT_EQ(serve("GET", kStatus).body, "{\"success\":-1001}\n");
    // The fake records each command, so an empty text shows that the refusal came before the
    // operation started.
    EXPECT_EQ(commands(), "") << "nothing ran before the gate";

    auto failed = serve("GET", kStatus, "", servertest::kLive.c_str());
    EXPECT_EQ(failed.status, 200);
    EXPECT_EQ(failed.body, "{\"error\":\"exit status 1\",\"success\":-1000}\n");
    EXPECT_THAT(commands(), testing::HasSubstr("lsblk --output"));
    // The path is known for GET only, so a live POST is turned away by method.
    EXPECT_EQ(serve("POST", kStatus, "", servertest::kLive.c_str()).status, 405);
}

// Every preparation and sandbox row: behind the gate, and reaching its own operation (an
// empty body, and every command failing, show which one answered).
TEST_F(NasRoutes, PreparationAndSandboxRows) {
    // With all commands failing and no bodies sent, each row stops at its first need, and the
    // message tells which kind of operation answered.
    fake_.on([](const platform::exec::Command&) { return true; }, Reply{"", "", 1});
    const std::string decode = R"({"error":"unexpected end of JSON input","success":-1000})"
                               "\n";
    struct Case {
        const char* method;
        std::string path;
        std::string want;
    };
    // Rows that read a JSON body fail on decoding, with initrest using its own message for that.
    // Rows without a body fail on their command, and commit, exit and reset each put their own
    // words before the exit status. The sandbox status read is the exception: it reports
    // "unsupport" as a normal result.
    const Case cases[] = {
        {"POST", "nas/disk/init/", decode},
        {"POST", "nas/disk/mountpoint/", decode},
        {"POST", "nas/disk/initrest/", "{\"error\":\"获取参数失败\",\"success\":-1000}\n"},
        {"POST", "nas/disk/partition/format", decode},
        {"POST", "nas/disk/partition/mount", decode},
        {"POST", "nas/sandbox/", decode},
        {"POST", "nas/sandbox/commit/", "{\"error\":\"提交失败exit status 1\",\"success\":-1000}\n"},
        {"POST", "u/nas/sandbox/commit/", "{\"error\":\"提交失败exit status 1\",\"success\":-1000}\n"},
        {"POST", "nas/sandbox/exit/", "{\"error\":\"退出失败exit status 1\",\"success\":-1000}\n"},
        {"POST", "nas/sandbox/reset/", "{\"error\":\"重置失败exit status 1\",\"success\":-1000}\n"},
        {"GET", "nas/sandbox/disks/", "{\"error\":\"exit status 1\",\"success\":-1000}\n"},
        {"GET", "nas/sandbox/", "{\"result\":{\"status\":\"unsupport\"}}\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Marks where this row's commands begin, since the live requests of earlier rows have
        // already left theirs in the fake.
        size_t before = fake_.calls().size();
        EXPECT_EQ(serve(c.method, c.path).body, "{\"success\":-1001}\n");
        EXPECT_EQ(commands(before), "") << "nothing ran before the gate";
        auto seen = serve(c.method, c.path, "", servertest::kLive.c_str());
        EXPECT_EQ(seen.status, 200);
        EXPECT_EQ(seen.body, c.want);
    }
}

// Set only by the outer test, so the inner one can tell whether it was started inside the sandbox.
constexpr const char* kInside = "TV_NAS_STATUS_INSIDE";
// A folder name with a quote, a command substitution and a space. If the name were split or
// expanded by a shell, the probe would land elsewhere or "reboot" would show up among the calls.
const std::string kOddDir = "/tmp/mnt/it's $(reboot) now";

// Mixes the forms the parser has to take: sdx1 gives its file system sizes as strings and sdx2 as
// numbers, vendor names are padded with spaces, and many fields are null. The mount point of sdx1
// must stay equal to kOddDir. The disk sdy has no partitions and does not appear in the expected
// reply.
const char* kListing = R"({"blockdevices":[
  {"name":"sdx","mountpoint":null,"uuid":null,"ro":false,"size":2000000000,"type":"disk","fstype":null,
   "fssize":null,"fsused":null,"fsuse%":null,"vendor":"ATA     ","model":"WDC WD20EFRX-68E","serial":"WD-1",
   "path":"/dev/sdx","pttype":"gpt","tran":"sata","label":null,"children":[
     {"name":"sdx1","mountpoint":"/tmp/mnt/it's $(reboot) now","uuid":"u1","ro":false,"size":1000000000,
      "type":"part","fstype":"ext4","fssize":"984000000","fsused":"250000000","fsuse%":"25%","vendor":null,
      "model":null,"serial":null,"path":"/dev/sdx1","pttype":"gpt","tran":null,"label":"data"},
     {"name":"sdx2","mountpoint":"/tmp/mnt/gone","uuid":"u2","ro":false,"size":999000000,"type":"part",
      "fstype":"ext4","fssize":983000000,"fsused":0,"fsuse%":"0%","vendor":null,"model":null,"serial":null,
      "path":"/dev/sdx2","pttype":"gpt","tran":null,"label":null}]},
  {"name":"sdy","mountpoint":null,"uuid":null,"ro":false,"size":67108864,"type":"disk","fstype":null,
   "fssize":null,"fsused":null,"fsuse%":null,"vendor":"Generic ","model":"Flash Disk","serial":null,
   "path":"/dev/sdy","pttype":null,"tran":"usb","label":null}
]}
)";

TEST(NasDiskStatusSandbox, AnswersFromTheTables) {
    using testsupport::Sandbox;
    // Must come first, as everything after it needs a working sandbox.
    REQUIRE_SANDBOX();
    Sandbox sandbox;
    sandbox.setEnv(kInside, "1");
    // The inner test's gate asks for the session through ubus too, so the tables must confirm the
    // live id or the reply would be the -1001 refusal.
    sandbox.fixture().write(
        "/etc/fake-ubus/session/get/live.json",
        R"({"message":{"ubus_rpc_session":")" + servertest::kLive + R"("},"answer":{"values":{"token":"tok"}}})");
    // These are the words of kLsblkScript after the shell has split it, so the two have to be
    // changed together.
    sandbox.answer("lsblk",
                   std::vector<std::string>{"--output",
                                            "NAME,MOUNTPOINT,UUID,RO,SIZE,TYPE,FSTYPE,FSSIZE,FSUSED,FSUSE%,VENDOR,"
                                            "MODEL,PATH,PTTYPE,TRAN,SERIAL,LABEL",
                                            "--json", "-b"},
                   {kListing});
    // Answers the lookups of where the system's own folders are mounted. /boot fails with no
    // output, the others print a heading line and then the source. None of the sources is a
    // partition of sdx, in line with the isExternalDisk flag expected in the reply.
    for (const auto& [dir, source] : std::vector<std::pair<std::string, std::string>>{
             {"/overlay", "overlayfs:/overlay"}, {"/rom", "/dev/root"}, {"/boot", ""}, {"/", "overlayfs:/overlay"}})
        sandbox.answer("findmnt", std::vector<std::string>{"-T", dir, "-o", "SOURCE"},
                       {dir == "/boot" ? "" : "SOURCE\n" + source + "\n", "", dir == "/boot" ? 1 : 0});
    // The test program starts itself again inside the sandbox, so the handler runs there with real
    // processes in place of the fake executor.
    auto self = fs::read_symlink("/proc/self/exe").string();
    auto r =
        sandbox.run({self, "--gtest_also_run_disabled_tests", "--gtest_filter=NasDiskStatusSandbox.DISABLED_Inside"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Exit status 0 is not enough, because a run that matched no test or skipped it also ends with
    // 0. One passed test must be reported.
    EXPECT_THAT(r.out, testing::HasSubstr("[  PASSED  ] 1 test")) << r.out << r.err;
    // Any command that the tables had no answer for would be listed here, so a new call in the
    // operation needs a new answer above.
    EXPECT_TRUE(sandbox.unanswered().empty());
    for (const auto& call : sandbox.calls()) EXPECT_NE(call.at(0), "reboot") << "the mount point ran as a command";
}

// Runs only inside the sandbox, started by the test above.
TEST(NasDiskStatusSandbox, DISABLED_Inside) {
    // Also guards against a plain run with disabled tests switched on, which would otherwise
    // create folders and call tools on the real machine.
    if (!std::getenv(kInside)) GTEST_SKIP() << "runs inside the sandbox only";
    // Only this mount point is created. /tmp/mnt/gone stays absent, and its partition is the one
    // expected to be reported as read-only.
    fs::create_directories(kOddDir);
    service::ServiceBackend s;
    server::SessionCheck check;
    // The full router is built over a default backend, without the route-table fixture, so the
    // request passes the same gate and handler with real commands behind them.
    auto router = server::RouterInit(s, check);
    auto [type, body] = typeAndBody(router, servertest::kPrefix + kStatus);
    EXPECT_EQ(type, "application/json");
    // Sizes are in powers of 1024 with one decimal: 1000000000 / 1048576 is 953.67, shown as
    // "953.7 MiB", and 2000000000 bytes give "1.9 GiB". Totals follow the partition's size and not
    // fssize. The disk's usage of 12 agrees with 250000000 of 2000000000 bytes, 12.5 percent with
    // the fraction dropped. For sdx2, at 0%, the usage key is left out.
    EXPECT_EQ(body,
              R"({"result":{"disks":[{"childrens":[{"filesystem":"ext4","mountPoint":"/tmp/mnt/it's $(reboot) now",)"
              R"("name":"sdx1","path":"/dev/sdx1","sizeInt":"1000000000","total":"953.7 MiB","usage":25,)"
              R"("used":"238.4 MiB","uuid":"u1"},{"filesystem":"ext4","isReadOnly":true,"mountPoint":"/tmp/mnt/gone",)"
              R"("name":"sdx2","path":"/dev/sdx2","sizeInt":"999000000","total":"952.7 MiB","used":"0 B",)"
              R"("uuid":"u2"}],"isExternalDisk":true,"members":null,"name":"sdx","partLabelType":"GPT",)"
              R"("path":"/dev/sdx","size":"1.9 GiB","sizeInt":"2000000000","total":"1.9 GiB","tranName":"sata",)"
              R"("usage":12,"used":"238.4 MiB","usedInt":"250000000","venderModel":"ATA WDC WD20EFRX-68E WD-1"}]}})"
              "\n");
    // The probe went into the folder named by the whole mount point, and cleaned up.
    EXPECT_TRUE(fs::is_directory(kOddDir));
    // The write probe must be removed again, or each status request would leave a file on the
    // user's disk.
    EXPECT_FALSE(fs::exists(kOddDir + "/.readonly_test"));
    // This is the part of the name before the space, which is where a path split into words would
    // have ended up.
    EXPECT_FALSE(fs::exists("/tmp/mnt/it's"));
}

}  // namespace
