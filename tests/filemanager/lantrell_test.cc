// The lantrell program itself: options, start-up failures, the socket's life.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "fake_luci.h"
#include "platform/exec/exec.h"
#include "platform/http/fd_conn.h"
#include "support/eventually.h"
#include "support/fixture_tree.h"

namespace filemanager {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testsupport::eventually;
using testsupport::kEventually;

// The program next to the test programs' folder: <build>/tests/.. /lantrell.
std::string lantrellPath() { return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "lantrell"); }

struct Outcome {
    std::string out;
    std::string err;
    int status;
};

// Runs the program through bash: the words after the script become $0, the program's path, and $1
// onwards, the args. Without a script bash execs the program, so status and output are the
// program's own; a given script decides both itself. The context bounds the run to twice
// kEventually.
Outcome run(const std::vector<std::string>& args, const std::string& script = "") {
    std::vector<std::string> argv = {"bash", "-c", script.empty() ? "exec \"$0\" \"$@\"" : script, lantrellPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    auto [ctx, cancel] = platform::withTimeout(platform::Context::background(), 2 * kEventually);
    auto out = platform::exec::run(ctx, platform::exec::Command::args(argv));
    cancel();
    int status = 0;
    if (out.error) {
        // An ExitError carries the exit status; for another kind of error -1 stands in, which no
        // test here expects.
        auto* exited = out.error.as<platform::exec::ExitError>();
        status = exited ? exited->status() : -1;
    }
    return {out.out, out.err, status};
}

// True for a 20-character time stamp, the message and a newline, with nothing more. The length is
// tested first, which keeps the indexes after it in range: for the message "x" the line must have
// 22 characters. Of the stamp only separators are looked at, so the clock does not matter.
bool isLogLine(const std::string& line, const std::string& message) {
    // "2025/01/31 23:59:59 " and the message.
    return line.size() == 20 + message.size() + 1 && line[4] == '/' && line[7] == '/' && line[10] == ' ' &&
           line[13] == ':' && line[19] == ' ' && line.substr(20) == message + "\n";
}

class Lantrell : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::exists(lantrellPath())) << "build the lantrell target first"; }
    testsupport::FixtureTree tmp;
};

TEST_F(Lantrell, VersionHelpAndBadOptions) {
    // Must still be missing after -v and after a bad option: both end the program before it makes
    // its work directory.
    const std::string never = tmp.path("/never/made");
    Outcome version = run({"-dir", never, "-port", "1", "-v"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "v1.0.5\n");
    EXPECT_FALSE(fs::exists(never));

    Outcome help = run({"-h"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, "");
    EXPECT_TRUE(help.err.starts_with("Usage of " + lantrellPath() + ":\n")) << help.err;

    Outcome bad = run({"-dir", never, "-nope"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.err.starts_with("flag provided but not defined: -nope\nUsage of ")) << bad.err;
    EXPECT_FALSE(fs::exists(never));
}

TEST_F(Lantrell, StartUpFailuresAreLoggedWithStatusOne) {
    // A regular file where a folder is needed makes mkdir below it fail, even for root. The
    // message names /file, the part that is in the way, and not /file/sub.
    tmp.write("/file", "");
    Outcome workDir = run({"-dir", tmp.path("/file/sub"), "-sock", tmp.path("/s.sock")});
    EXPECT_EQ(workDir.status, 1);
    EXPECT_TRUE(isLogLine(workDir.err, "failed to create work dir: mkdir " + tmp.path("/file") + ": not a directory"))
        << workDir.err;

    Outcome sockDir = run({"-dir", tmp.path("/w"), "-sock", tmp.path("/file/s.sock")});
    EXPECT_EQ(sockDir.status, 1);
    EXPECT_TRUE(sockDir.err.find("failed to create socket dir: ") != std::string::npos) << sockDir.err;

    // In port mode the banner comes before the port is opened.
    auto held = platform::http::Listener::tcp(":0");
    ASSERT_TRUE(held);
    // Port 0 lets the kernel pick a free port, and held keeps it taken during the run. The number
    // follows the last colon, so an address with colons of its own, such as [::]:40001, still
    // gives 40001.
    std::string port = held->addr().substr(held->addr().rfind(':') + 1);
    Outcome busy = run({"-dir", tmp.path("/w"), "-port", port});
    EXPECT_EQ(busy.status, 1);
    EXPECT_EQ(busy.out, "Server started:\n- Listen on port: " + port + "\n- Working directory: " + tmp.path("/w") +
                            "\n- Hidden files visibility: false\n");
    EXPECT_EQ(busy.err.find("failed"), std::string::npos) << busy.err;
    EXPECT_EQ(busy.err.back(), '\n');
}

// Sends one request and gathers the reply until the stream ends, so requests ask for Connection:
// close; otherwise the read could wait out its deadline. A read error returns what has come so
// far. Failures to dial or write come back as text, which then shows in the caller's failed
// expectation.
std::string ask(const std::string& sock, const std::string& request) {
    auto conn = platform::http::dialUnix(sock);
    if (!conn) return "dial: " + conn.error().message();
    (*conn)->setReadDeadline(platform::SteadyClock::now() + kEventually);
    if (auto err = (*conn)->write(request)) return "write: " + err.message();
    std::string reply;
    char buf[4096];
    for (;;) {
        auto got = (*conn)->read(buf, sizeof buf);
        if (!got || *got == 0) return reply;
        reply.append(buf, *got);
    }
}

TEST_F(Lantrell, SocketModeServesAndRemovesItsSocketOnSigterm) {
    testing::FakeLuci luci("good");
    const std::string sock = tmp.path("/run/fm/fm.sock");
    const std::string dir = tmp.path("/work");
    const std::string pidFile = tmp.path("/pid");
    tmp.write("/run/fm/fm.sock", "a stale regular file");
    tmp.write("/work/a.txt", "a");

    // bash starts the program, tells its pid, and reports how it ended and what it left.
    const std::string script = R"(
        "$0" -sock "$1" -dir "$2" -luci "$3" -all &
        echo $! > "$4"
        wait $!
        echo "status=$?"
        if [ -e "$1" ]; then echo left; else echo removed; fi)";
    Outcome result;
    // run blocks until the script ends, so it needs a thread of its own while the test talks to
    // the socket; result may be read only after the join.
    std::thread runner([&] { result = run({sock, dir, luci.base(), pidFile}, script); });

    struct stat st;
    // The path exists from the start as a regular file, so only S_ISSOCK shows that the program
    // has replaced it.
    bool up = eventually([&] { return ::stat(sock.c_str(), &st) == 0 && S_ISSOCK(st.st_mode); });
    // Not an ASSERT: leaving before runner.join() would destroy a joinable thread, which ends the
    // whole test program.
    EXPECT_TRUE(up);
    if (up) {
        std::string listed = ask(sock,
                                 "GET /api/list?host=router HTTP/1.1\r\nHost: x\r\nCookie: sysauth_http=good\r\n"
                                 "Connection: close\r\n\r\n");
        EXPECT_TRUE(listed.starts_with("HTTP/1.1 200 OK\r\n")) << listed;
        EXPECT_NE(listed.find("\r\n\r\n[{\"name\":\"a.txt\""), std::string::npos) << listed;
        std::string refused = ask(sock, "GET /api/list HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_TRUE(refused.ends_with("\r\n\r\n{\"error\":\"invalid host\"}\n")) << refused;
    }
    pid_t pid = 0;
    // The file may be absent or still empty; the extraction then fails and is tried again.
    EXPECT_TRUE(eventually([&] { return (std::ifstream(pidFile) >> pid) && pid > 0; }));
    if (pid > 0) ::kill(pid, SIGTERM);
    runner.join();
    // status=0 shows that SIGTERM led to an orderly exit; a program killed by it would give 143,
    // which is 128 + 15.
    EXPECT_EQ(result.out, "Server started:\n- Listen on unix socket: " + sock + "\n- Working directory: " + dir +
                              "\n- Hidden files visibility: true\nstatus=0\nremoved\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(Lantrell, RemovesTheTemporaryFilesOfKilledWritersAtStart) {
    testing::FakeLuci luci("good");
    tmp.write("/work/deep/keep.txt", "keep");
    // A writer that has ended left one; this script, still running, holds the other.
    const std::string script = testsupport::kShellEventually + R"(
        sh -c : & gone=$!
        wait $gone
        : > "$2/deep/.a.txt.77.tmp-$gone"
        : > "$2/deep/.b.txt.77.tmp-$$"
        "$0" -sock "$1" -dir "$2" -luci "$3" >/dev/null &
        eventually test ! -e "$2/deep/.a.txt.77.tmp-$gone" || { kill $!; exit 8; }
        kill $!
        wait $!
        ls -A "$2/deep" | grep -c '^\.b\.txt\.77\.tmp-[0-9]*$')";
    Outcome result = run({tmp.path("/fm.sock"), tmp.path("/work"), luci.base()}, script);
    // grep comes last and exits 0 only on a match, so status 0 and the count 1 say that the
    // running shell's file was kept. The ended writer's file is checked earlier in the script,
    // which exits with 8 if it stays.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "1\n") << result.err;
    EXPECT_EQ(tmp.read("/work/deep/keep.txt"), "keep");
}

TEST_F(Lantrell, RaisesItsOpenFileLimitAtStart) {
    testing::FakeLuci luci("good");
    const std::string sock = tmp.path("/fm.sock");
    const std::string pidFile = tmp.path("/pid");
    // Started with a low soft limit under a higher hard one; reports what the running program has
    // once it listens.
    const std::string script = testsupport::kShellEventually + R"(
        ulimit -Sn 256 && ulimit -Hn 4096 || exit 9
        "$0" -sock "$1" -dir "$2" -luci "$3" &
        echo $! > "$4"
        eventually test -S "$1" || { kill $!; exit 8; }
        grep "Max open files" /proc/$!/limits
        kill $!
        wait $!)";
    Outcome result = run({sock, tmp.path("/work"), luci.base(), pidFile}, script);
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_NE(result.out.find("Max open files"), std::string::npos) << result.out;
    std::istringstream limits(result.out.substr(result.out.find("Max open files")));
    // The label's three words go into strings of their own so that the next two fields are the
    // limits: "Max open files 4096 4096 files" gives 4096 twice.
    std::string max, open, files, soft, hard;
    limits >> max >> open >> files >> soft >> hard;
    EXPECT_EQ(soft, "4096") << result.out;
    EXPECT_EQ(hard, "4096") << result.out;
}

}  // namespace
}  // namespace filemanager
