// Requests that try to reach what a route must not touch: names holding a NUL
// byte, the work directory itself as an entry, a target that is its own
// source, a special file put in a file's place, and bodies cut short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include "filemanager/download.h"
#include "filemanager/routes.h"
#include "platform/fd.h"
#include "platform/http/recorder.h"
#include "workspace.h"

namespace filemanager {
namespace {

using namespace std::string_literals;
using testing::expectReply;
using testing::Pairs;
using testing::postForm;
using testing::queryForm;
using testing::Workspace;

using Handler = Reply (*)(const Options&, const Form&);

struct Case {
    const char* what;
    Handler handler;
    Pairs values;
    int status;
    std::string body;
    bool query = false;  // the route reads the query string only
};

// A work directory with a file and a folder, whose state the cases below must not change.
class HostileInput : public ::testing::Test {
protected:
    HostileInput() {
        ws.write("a.txt", "hello");
        ws.write("sub/inner.txt", "inner");
        ::chmod(ws.opts.dir.c_str(), 0755);
    }

    void run(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            expectReply(c.handler(ws.opts, c.query ? queryForm(c.values) : postForm(c.values)), c.status, c.body);
            expectUntouched();
        }
    }
    void expectUntouched() {
        EXPECT_EQ(ws.mode(""), 0755u);
        EXPECT_EQ(ws.read("a.txt"), "hello");
        EXPECT_EQ(ws.read("sub/inner.txt"), "inner");
        struct stat st;
        ASSERT_EQ(::stat(ws.opts.dir.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(ws.mode("a.txt"), 0644u);
    }

    Workspace ws;
};

TEST_F(HostileInput, NulBytesNeverReachTheFileSystem) {
    const std::string nul = "\0"s;
    const std::string invalid = ws.opts.dir + "/\0: invalid argument\n"s;
    const char* failedNul = "{\"failed\":[\"\\u0000\"],\"success\":false}\n";
    run({
        // Cut short at the NUL, each name would be the work directory, or a file in it.
        {"delete", handleDelete, {{"dir", "/"}, {"name", nul}}, 500, "Failed to delete\n"},
        {"rmdir", handleRmdir, {{"dir", "/"}, {"name", nul}}, 500, "Failed to remove dir\n"},
        {"rmdir in dir", handleRmdir, {{"dir", "sub\0"s}, {"name", "inner.txt"}}, 500, "Failed to remove dir\n"},
        {"chmod", handleChmod, {{"name", nul}, {"mode", "0"}}, 500, "Failed to chmod: chmod " + invalid},
        {"chown", handleChown, {{"name", nul}, {"owner", "alice"}}, 500, "Failed to chown: chown " + invalid},
        {"rename from", handleRename, {{"from", nul}, {"to", "gone"}}, 500, "Failed to rename\n"},
        {"rename to", handleRenameDir, {{"from", "sub"}, {"to", "x\0"s}}, 500, "Failed to rename dir\n"},
        {"mkdir", handleMkdir, {{"name", "new\0"s}}, 500, "Failed to create dir\n"},
        {"createfile", handleCreateFile, {{"name", "new\0"s}}, 500, "Failed to create file\n"},
        {"list", handleList, {{"dir", "sub\0"s}}, 500, "Failed to read dir\n", true},
        {"readfile", handleReadFile, {{"name", "a.txt\0"s}}, 404, "File not found\n", true},
        {"writefile", handleWriteFile, {{"name", "a.txt\0"s}, {"content", "lost"}}, 404, "File not found\n"},
        {"delete_batch", handleDeleteBatch, {{"dir", "/"}, {"names[]", nul}}, 200, failedNul},
        {"copy into itself", handleCopy, {{"srcDir", "/"}, {"dstDir", "/sub"}, {"names[]", nul}}, 200, failedNul},
        {"move", handleMove, {{"srcDir", "/"}, {"dstDir", "/sub"}, {"names[]", nul}}, 200, failedNul},
    });
    EXPECT_FALSE(ws.exists("sub/sub"));
    EXPECT_FALSE(ws.exists("new"));

    auto r = platform::http::Request::make("GET", "/api/download?name=a.txt%00");
    ASSERT_TRUE(r);
    platform::http::Recorder rec;
    handleDownload(ws.opts, rec, *r);
    EXPECT_EQ(rec.status(), 404);
    EXPECT_EQ(rec.body(), "Not found\n");
}

TEST_F(HostileInput, TheWorkDirectoryIsNeverAnEntry) {
    const std::string invalid = ws.opts.dir + ": invalid argument\n";
    const std::string chmodFailed = "Failed to chmod: chmod " + invalid;
    const char* failedDot = "{\"failed\":[\".\"],\"success\":false}\n";
    run({
        {"chmod", handleChmod, {{"name", "."}, {"mode", "0"}}, 500, chmodFailed},
        {"chmod of the parent", handleChmod, {{"dir", "/"}, {"name", ".."}, {"mode", "0"}}, 500, chmodFailed},
        {"chown", handleChown, {{"name", "/"}, {"owner", "alice"}}, 500, "Failed to chown: chown " + invalid},
        {"rename onto", handleRename, {{"from", "a.txt"}, {"to", "."}}, 500, "Failed to rename\n"},
        {"delete", handleDelete, {{"name", "/"}}, 500, "Failed to delete\n"},
        // The folder's content would land in the work directory.
        {"copy onto", handleCopy, {{"srcDir", "sub"}, {"dstDir", "/"}, {"names[]", "."}}, 200, failedDot},
        {"move", handleMove, {{"srcDir", "/"}, {"dstDir", "sub"}, {"names[]", "."}}, 200, failedDot},
    });
    EXPECT_FALSE(ws.exists("inner.txt"));
}

TEST_F(HostileInput, CopyOrMoveOntoTheSameFileFailsAndTouchesNothing) {
    ASSERT_EQ(::symlink(".", ws.path("selfdir").c_str()), 0);
    ws.mkdir("links");
    ASSERT_EQ(::symlink("../a.txt", ws.path("links/a.txt").c_str()), 0);
    ASSERT_EQ(::symlink("../sub", ws.path("links/sub").c_str()), 0);
    const char* failedA = "{\"failed\":[\"a.txt\"],\"success\":false}\n";
    const char* failedSub = "{\"failed\":[\"sub\"],\"success\":false}\n";
    const Pairs viaSelf = {{"srcDir", "/"}, {"dstDir", "selfdir"}, {"names[]", "a.txt"}};
    const Pairs ontoLink = {{"srcDir", "/"}, {"dstDir", "links"}, {"names[]", "a.txt"}};
    const Pairs folderOntoItself = {{"srcDir", "/"}, {"dstDir", "links"}, {"names[]", "sub"}};
    run({
        {"copy through a linked folder", handleCopy, viaSelf, 200, failedA},
        {"copy onto a link to it", handleCopy, ontoLink, 200, failedA},
        {"copy a folder onto itself", handleCopy, folderOntoItself, 200, failedSub},
        {"move through a linked folder", handleMove, viaSelf, 200, failedA},
        // rename(2) of a name onto itself leaves it as it is.
        {"rename onto itself", handleRename, {{"from", "a.txt"}, {"to", "a.txt"}}, 200, R"({"success":true})"},
    });
    EXPECT_TRUE(ws.exists("a.txt"));
}

// A Reader that hands out its text and then fails, as a body whose client went away.
class CutShort : public platform::io::Reader {
public:
    explicit CutShort(std::string text) : text_(std::move(text)) {}
    platform::Result<size_t> read(char* buf, size_t n) override {
        if (text_.empty()) return platform::fail("unexpected EOF");
        size_t k = text_.copy(buf, n);
        text_.erase(0, k);
        return k;
    }

private:
    std::string text_;
};

TEST_F(HostileInput, WriteFileRefusesABodyCutShortOrTooLarge) {
    // The name in the query: a body that cannot be read wholly leaves its values empty.
    CutShort cut("content=only+the+first+part");
    Form cutShort = Form::parse("application/x-www-form-urlencoded", "name=a.txt", cut);
    platform::io::StringReader big("content=" + std::string(11 << 20, 'x'));
    Form tooLarge = Form::parse("application/x-www-form-urlencoded", "name=a.txt", big);

    for (const Form* form : {&cutShort, &tooLarge}) {
        expectReply(handleWriteFile(ws.opts, *form), 500, "Failed to write file\n");
        expectUntouched();
    }
}

// Swaps `a` and `b` as fast as it can until it goes.
class Swapper {
public:
    Swapper(std::string a, std::string b)
        : thread_([this, a = std::move(a), b = std::move(b)] {
              while (!stop_) ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
          }) {}
    ~Swapper() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(HostileInput, SpecialFileSwappedInIsNeverOpened) {
    // A FIFO takes the file's place again and again; inotify tells whether
    // anything opened it (a bare-path descriptor does not count, nor open it).
    ASSERT_EQ(::mkfifo(ws.path("fifo").c_str(), 0644), 0);
    platform::UniqueFd watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_TRUE(watch);
    ASSERT_GE(::inotify_add_watch(watch.get(), ws.path("fifo").c_str(), IN_OPEN), 0);
    ws.mkdir("out");

    const std::function<void()> routes[] = {
        [&] {
            auto r = platform::http::Request::make("GET", "/api/download?name=a.txt");
            platform::http::Recorder rec;
            handleDownload(ws.opts, rec, *r);
        },
        [&] {
            (void)handleReadFile(ws.opts, queryForm({{"name", "a.txt"}}));
        },
        [&] {
            (void)handleCopy(ws.opts, postForm({{"srcDir", "/"}, {"dstDir", "out"}, {"names[]", "a.txt"}}));
        },
    };
    {
        Swapper swapper(ws.path("a.txt"), ws.path("fifo"));
        for (int round = 0; round < 400; ++round) {
            for (const auto& route : routes) route();
        }
    }
    char events[4096];
    EXPECT_LT(::read(watch.get(), events, sizeof events), 0) << "the FIFO was opened";
    EXPECT_EQ(errno, EAGAIN);
}

}  // namespace
}  // namespace filemanager
