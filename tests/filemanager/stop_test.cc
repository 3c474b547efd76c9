// A stop removes the temporary files of the writes in progress; a start
// removes those that a process killed outright left behind.
#include "filemanager/stop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/exec/exec.h"
#include "support/disk_contents.h"
#include "support/eventually.h"
#include "workspace.h"

namespace filemanager {
namespace {

using testsupport::eventually;
using testsupport::folderNames;

constexpr const char* kStopChildEnv = "LANTRELL_TEST_WRITING_IN";

// A process id that no process has: a child's, once it has ended and been reaped.
pid_t goneWriter() {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// The temporary file a replacement of `name` by `writer` is written to.
std::string tempOf(const std::string& name, pid_t writer) { return fmt::format(".{}.4821.tmp-{}", name, writer); }

TEST(LeftTemporaries, OnlyThoseOfWritersThatAreGoneAreRemoved) {
    testing::Workspace ws;
    const pid_t gone = goneWriter();
    const std::string g = std::to_string(gone);
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {tempOf("a.txt", gone), true},
        {"sub/deeper/" + tempOf("b.bin", gone), true},
        {tempOf("mine.txt", ::getpid()), false},  // a write of this process, still going on
        {tempOf("init.txt", 1), false},           // a writer that runs
        {".a.txt.x1.tmp-" + g, false},            // the random part is digits
        {"a.txt.1.tmp-" + g, false},              // hidden
        {".1.tmp-" + g, false},                   // a name before the random part
        {".a.txt.1.tmp-", false},
        {".a.txt.1.tmp-0", false},
        {".a.txt.1.tmp-1x", false},
        {".a.txt.1.tmp-" + g + ".bak", false},
    };
    for (const Case& c : cases) ws.write(c.name, "partial");
    // Only regular files: a folder or a link of such a name stays, and links are not followed.
    ws.write(tempOf("folder", gone) + "/inside.txt", "kept");
    ASSERT_EQ(::symlink("a.txt", ws.path(tempOf("link", gone)).c_str()), 0);
    testsupport::FixtureTree elsewhere;
    elsewhere.write("/" + tempOf("far.txt", gone), "partial");
    ASSERT_EQ(::symlink(elsewhere.path("/").c_str(), ws.path("linked").c_str()), 0);

    removeLeftTemporaries(ws.opts.dir);
    for (const Case& c : cases) EXPECT_EQ(ws.exists(c.name), !c.removed) << c.name;
    EXPECT_EQ(ws.read(tempOf("folder", gone) + "/inside.txt"), "kept");
    EXPECT_TRUE(ws.exists(tempOf("link", gone)));
    EXPECT_EQ(elsewhere.read("/" + tempOf("far.txt", gone)), "partial");
}

// The child: a replacement of big.bin that has written part of its content
// and waits; SIGTERM comes meanwhile.
void writeUntilStopped(const std::string& dir) {
    stopOnSignals("");
    (void)platform::writeFileAtomic(dir + "/big.bin", [](platform::io::Writer& w) {
        (void)w.write("part of the new content");
        for (;;) ::pause();
        return platform::Error();
    });
}

TEST(Stop, SigtermRemovesTheTemporaryFileOfAWriteInProgress) {
    if (const char* dir = std::getenv(kStopChildEnv)) return writeUntilStopped(dir);
    testsupport::FixtureTree tree;
    tree.write("/w/big.bin", "old content");
    const std::string dir = tree.path("/w");
    const std::string pidFile = tree.path("/pid");
    // bash starts this test again as the writer, tells its pid, and how it ended.
    const std::string script = R"(
        env "$1=$2" "$0" --gtest_filter=Stop.SigtermRemovesTheTemporaryFileOfAWriteInProgress >/dev/null &
        echo $! > "$3"
        wait $!
        echo "status=$?")";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    platform::exec::Output out;
    std::thread runner([&] {
        out = platform::exec::run(platform::Context::background(),
                                  platform::exec::Command::args({"bash", "-c", script, self, kStopChildEnv, dir,
                                                                 pidFile}));
    });
    pid_t child = 0;
    EXPECT_TRUE(eventually([&] { return (std::ifstream(pidFile) >> child) && child > 0; }));
    bool writing = eventually([&] {
        for (const std::string& name : folderNames(dir)) {
            if (platform::replacementWriter(name) == child) return true;
        }
        return false;
    });
    EXPECT_TRUE(writing);
    if (child > 0) ::kill(child, SIGTERM);
    runner.join();
    EXPECT_EQ(out.out, "status=143\n") << out.err;  // ended by the signal, as before
    EXPECT_EQ(folderNames(dir), (std::set<std::string>{"big.bin"}));
    EXPECT_EQ(tree.read("/w/big.bin"), "old content");
}

}  // namespace
}  // namespace filemanager
