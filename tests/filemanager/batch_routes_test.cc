/*
 * Calls the batch delete, copy and move handlers directly with built form requests, then checks
 * both the exact reply and what is left on disk. Each test first lays out files through the
 * fixture's workspace, whose options are passed to the handler, so request paths and checked paths
 * refer to the same tree. A batch in which some names fail still answers 200 and lists those
 * names; 400 is expected only when a parameter is absent.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filemanager/routes.h"
#include "workspace.h"

namespace filemanager {
namespace {

using testing::expectReply;
using testing::Pairs;
using testing::postForm;
using testing::Workspace;

// Repeats the same key once per name, after the pairs already in values, so the order of names is
// the order in which failures are expected back.
Pairs withNames(Pairs values, const std::vector<std::string>& names, const char* key = "names[]") {
    for (const std::string& n : names) values.emplace_back(key, n);
    return values;
}

class BatchRoutes : public ::testing::Test {
protected:
    Reply copy(const std::vector<std::string>& names, const char* src = "src", const char* dst = "dst") {
        return handleCopy(ws.opts, postForm(withNames({{"srcDir", src}, {"dstDir", dst}}, names)));
    }
    Reply move(const std::vector<std::string>& names, const char* src = "src", const char* dst = "dst") {
        return handleMove(ws.opts, postForm(withNames({{"srcDir", src}, {"dstDir", dst}}, names)));
    }
    // GoogleTest builds a new fixture object for each test, so no test sees another's workspace
    // object.
    Workspace ws;
};

TEST_F(BatchRoutes, DeleteBatch) {
    ws.write("d/a", "x");
    ws.write("d/tree/deep/f", "x");
    ws.write("d/b", "x");
    expectReply(handleDeleteBatch(ws.opts, postForm({{"dir", "d"}})), 400, "No filenames\n");
    // A missing name counts as removed.
    Reply r = handleDeleteBatch(ws.opts, postForm(withNames({{"dir", "d"}}, {"a", "missing", "tree"})));
    expectReply(r, 200, "{\"failed\":[],\"success\":true}\n");
    EXPECT_FALSE(ws.exists("d/a"));
    EXPECT_FALSE(ws.exists("d/tree"));
    // "names" is read only when "names[]" has no value; the work directory itself is never removed.
    r = handleDeleteBatch(ws.opts, postForm(withNames({{"dir", "/"}}, {"..", "d/b"}, "names")));
    expectReply(r, 200, "{\"failed\":[\"..\"],\"success\":false}\n");
    EXPECT_FALSE(ws.exists("d/b"));
    EXPECT_TRUE(ws.exists("d"));
}

TEST_F(BatchRoutes, CopyFilesAndTrees) {
    // The source mode 0640 differs from the target's 0666, so the later mode check can tell which
    // one was kept.
    ws.write("src/plain", "p", 0640);
    ws.write("src/tree/a", "A", 0600);
    ws.write("src/tree/sub/b", "B");
    ws.mkdir("src/tree/empty");
    ::chmod(ws.path("src/tree/sub").c_str(), 0750);
    ws.write("elsewhere/secret", "S", 0600);
    // A relative link resolves from the directory that holds it, so the link one level deeper in
    // src/tree needs a second "..".
    ASSERT_EQ(::symlink("../elsewhere/secret", ws.path("src/link").c_str()), 0);
    ASSERT_EQ(::symlink("../../elsewhere/secret", ws.path("src/tree/link").c_str()), 0);
    // The old content is longer than the new "p", so a copy that failed to truncate the target
    // would leave a tail and be noticed.
    ws.write("dst/plain", "old content, longer", 0666);

    // The last name does not exist yet, so it must fail alone; its quotes and newline come back
    // escaped in the JSON.
    expectReply(copy({"plain", "tree", "link", "名 \"q\"\n"}), 200,
                "{\"failed\":[\"名 \\\"q\\\"\\n\"],\"success\":false}\n");
    EXPECT_EQ(ws.read("dst/plain"), "p");
    EXPECT_EQ(ws.mode("dst/plain"), 0666u);  // an existing target keeps its mode
    EXPECT_EQ(ws.read("dst/tree/a"), "A");
    EXPECT_EQ(ws.mode("dst/tree/a"), 0600u);
    EXPECT_EQ(ws.read("dst/tree/sub/b"), "B");
    EXPECT_EQ(ws.mode("dst/tree/sub"), 0750u);
    EXPECT_TRUE(ws.exists("dst/tree/empty"));
    // Links are copied as the files they name, with those files' permissions.
    for (const char* copied : {"dst/link", "dst/tree/link"}) {
        EXPECT_EQ(ws.read(copied), "S") << copied;
        EXPECT_EQ(ws.mode(copied), 0600u) << copied;
    }

    // The same name succeeds once the file exists, and new/dir has to be created by the copy. With
    // no failures, copy reports null where delete reports an empty list.
    ws.write("src/名 \"q\"\n", "u");
    expectReply(copy({"名 \"q\"\n"}, "src", "new/dir"), 200, "{\"failed\":null,\"success\":true}\n");
    EXPECT_EQ(ws.read("new/dir/名 \"q\"\n"), "u");
}

TEST_F(BatchRoutes, CopyRefusesItselfAndSpecialFiles) {
    ws.write("src/in/f", "x");
    ASSERT_EQ(::mkfifo(ws.path("src/fifo").c_str(), 0644), 0);
    ws.mkdir("src/withfifo");
    // The FIFO sits one level down, so looking only at the named entry's own type would miss it.
    ASSERT_EQ(::mkfifo(ws.path("src/withfifo/p").c_str(), 0644), 0);
    struct Case {
        const char* what;
        const char* src;
        const char* dst;
        const char* name;
    };
    const Case cases[] = {
        {"into itself", "/", "src/in", "src"},          {"into the folder it lies in", "src", "src", "in"},
        {"work dir into a subfolder", "/", "src", "."}, {"missing", "src", "dst", "none"},
        {"a FIFO (would block)", "src", "dst", "fifo"}, {"a tree holding a FIFO", "src", "dst", "withfifo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectReply(copy({c.name}, c.src, c.dst), 200,
                    "{\"failed\":[\"" + std::string(c.name) + "\"],\"success\":false}\n");
    }
    EXPECT_FALSE(ws.exists("src/in/src"));
    EXPECT_FALSE(ws.exists("src/src"));
    EXPECT_FALSE(ws.exists("dst/fifo"));
}

TEST_F(BatchRoutes, CopyIntoItselfThroughALinkEnds) {
    ws.write("src/sub/f", "x");
    // Here "into" leads to src/sub, so the copy lands in src/sub/src, inside the tree being read.
    // Comparing the path text alone would not reveal this. The original f must arrive, but the new
    // src must not be copied into itself again.
    ASSERT_EQ(::symlink("src/sub", ws.path("into").c_str()), 0);
    expectReply(copy({"src"}, "/", "into"), 200, "{\"failed\":null,\"success\":true}\n");
    EXPECT_EQ(ws.read("src/sub/src/sub/f"), "x");
    EXPECT_FALSE(ws.exists("src/sub/src/sub/src"));
}

TEST_F(BatchRoutes, Move) {
    ws.write("src/f", "F");
    ws.write("src/tree/a", "A");
    ws.mkdir("dst/taken");
    // Both directories are empty on purpose: a plain POSIX rename may replace an empty directory,
    // so the refusal has to be explicit.
    ws.mkdir("src/taken");
    expectReply(move({"f", "tree"}), 200, "{\"failed\":null,\"success\":true}\n");
    EXPECT_EQ(ws.read("dst/f"), "F");
    EXPECT_EQ(ws.read("dst/tree/a"), "A");
    EXPECT_FALSE(ws.exists("src/f"));

    // A directory at the target is never replaced; the work directory is never moved.
    expectReply(move({"taken", "none", "dst"}, "src", "dst"), 200,
                "{\"failed\":[\"taken\",\"none\",\"dst\"],\"success\":false}\n");
    expectReply(move({"."}, "/", "dst"), 200, "{\"failed\":[\".\"],\"success\":false}\n");
    EXPECT_TRUE(ws.exists("src/taken"));
}

TEST_F(BatchRoutes, IncompleteParameters) {
    // Each case leaves out one of the three parameters: srcDir, dstDir, then the names.
    const Pairs cases[] = {
        {{"dstDir", "d"}, {"names[]", "a"}},
        {{"srcDir", "s"}, {"names[]", "a"}},
        {{"srcDir", "s"}, {"dstDir", "d"}},
    };
    for (const Pairs& values : cases) {
        expectReply(handleCopy(ws.opts, postForm(values)), 400, "Incomplete parameters\n");
        expectReply(handleMove(ws.opts, postForm(values)), 400, "Incomplete parameters\n");
    }
}

}  // namespace
}  // namespace filemanager
