/*
 * Posts forms to the handlers that create, delete, rename and change entries, and checks the
 * results against real files in the fixture's workspace. run() sends the rows of a table in order
 * and compares status and body; the tests then look at the disk, since a reply alone does not show
 * what happened. Rows share one workspace, so some rely on what an earlier row made or removed,
 * and reordering them can change the results. The chown test hands files to other ids, which takes
 * root rights on Linux.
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

using Handler = Reply (*)(const Options&, const Form&);

struct Case {
    const char* what;
    Pairs values;
    int status;
    // Held as a plain pointer, so text built at run time has to outlive the call to run(); the
    // tests keep it in a named string for that.
    const char* body;
};

const char* const kSuccess = R"({"success":true})";

class EntryRoutes : public ::testing::Test {
protected:
    void run(Handler handler, const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            expectReply(handler(ws.opts, postForm(c.values)), c.status, c.body);
        }
    }
    struct stat statOf(const std::string& rel) {
        struct stat st {};
        EXPECT_EQ(::stat(ws.path(rel).c_str(), &st), 0) << rel;
        return st;
    }
    Workspace ws;
};

TEST_F(EntryRoutes, CreateFile) {
    ws.write("d/file", "x");
    ws.mkdir("d/sub");
    // The name must be a single path part, while dir may have several: "new/deep" is made on the
    // way to the file. A taken name gets 400 whether a file or a folder holds it, but a file in
    // the parent's place ends in 500.
    run(handleCreateFile,
        {
            {"no name", {{"dir", "d"}}, 400, "No filename\n"},
            {"slash", {{"dir", "d"}, {"name", "a/b"}}, 400, "Invalid filename\n"},
            {"trailing slash", {{"dir", "d"}, {"name", "a/"}}, 400, "Invalid filename\n"},
            {"dot", {{"dir", "d"}, {"name", "."}}, 400, "Invalid filename\n"},
            {"dot dot", {{"dir", "d"}, {"name", ".."}}, 400, "Invalid filename\n"},
            {"existing file", {{"dir", "d"}, {"name", "file"}}, 400, "File already exists\n"},
            {"existing dir", {{"dir", "d"}, {"name", "sub"}}, 400, "File already exists\n"},
            {"parent is a file", {{"dir", "d/file"}, {"name", "x"}}, 500, "Failed to create parent dir\n"},
            {"new, parents made", {{"dir", "new/deep"}, {"name", "n \"1\""}}, 200, kSuccess},
        });
    EXPECT_EQ(ws.read("new/deep/n \"1\""), "");
    EXPECT_EQ(handleCreateFile(ws.opts, postForm({{"name", "j"}})).headers().at(0).second, "application/json");
}

TEST_F(EntryRoutes, MkdirDeleteRmdir) {
    ws.write("d/file", "x");
    ws.write("d/full/inner/f", "x");
    ws.write("keep/f", "precious");
    ws.mkdir("d/empty");
    // Two links to the same folder, because handleDelete uses up one and handleRmdir needs the
    // other; "../keep" is relative to d.
    ASSERT_EQ(::symlink("../keep", ws.path("d/link").c_str()), 0);
    ASSERT_EQ(::symlink("../keep", ws.path("d/link2").c_str()), 0);
    // Unlike handleCreateFile, this makes no parents: "d/none" is missing, so that row fails.
    // "existing" fails because the row before it made the folder.
    run(handleMkdir, {
                         {"no name", {{"dir", "d"}}, 400, "No dirname\n"},
                         {"new", {{"dir", "d"}, {"name", "made"}}, 200, kSuccess},
                         {"existing", {{"dir", "d"}, {"name", "made"}}, 500, "Failed to create dir\n"},
                         {"no parent", {{"dir", "d/none"}, {"name", "x"}}, 500, "Failed to create dir\n"},
                     });
    EXPECT_TRUE(ws.exists("d/made"));
    // The body is the same JSON that handleCreateFile sends as application/json, but here no
    // header goes with it.
    EXPECT_TRUE(handleMkdir(ws.opts, postForm({{"name", "z"}})).headers().empty());
    // Takes a file, a link or an empty folder, but not a full one. "missing" names the file that
    // the second row deleted, and ".." from d is the workspace itself.
    run(handleDelete, {
                          {"no name", {{"dir", "d"}}, 400, "No filename\n"},
                          {"file", {{"dir", "d"}, {"name", "file"}}, 200, kSuccess},
                          {"link only", {{"dir", "d"}, {"name", "link"}}, 200, kSuccess},
                          {"empty dir", {{"dir", "d"}, {"name", "empty"}}, 200, kSuccess},
                          {"full dir", {{"dir", "d"}, {"name", "full"}}, 500, "Failed to delete\n"},
                          {"missing", {{"dir", "d"}, {"name", "file"}}, 500, "Failed to delete\n"},
                          {"work dir", {{"dir", "d"}, {"name", ".."}}, 500, "Failed to delete\n"},
                      });
    // Removes whole trees and reports success when nothing is there, where handleDelete fails. The
    // workspace itself is refused, so d/made still exists at the end.
    run(handleRmdir, {
                         {"no name", {{"dir", "d"}}, 400, "No dirname\n"},
                         {"tree", {{"dir", "d"}, {"name", "full"}}, 200, kSuccess},
                         {"missing", {{"dir", "d"}, {"name", "nothing"}}, 200, kSuccess},
                         {"link to a dir", {{"dir", "d"}, {"name", "link2"}}, 200, kSuccess},
                         {"work dir", {{"name", "/"}}, 500, "Failed to remove dir\n"},
                     });
    EXPECT_FALSE(ws.exists("d/file"));
    EXPECT_FALSE(ws.exists("d/link"));
    EXPECT_FALSE(ws.exists("d/full"));
    EXPECT_FALSE(ws.exists("d/link2"));
    EXPECT_EQ(ws.read("keep/f"), "precious");  // never through a link
    EXPECT_TRUE(ws.exists("d/made"));
}

TEST_F(EntryRoutes, RenameAndRenameDir) {
    ws.write("d/a", "A");
    ws.write("d/b", "B");
    ws.mkdir("d/dir");
    ws.mkdir("d/other");
    const std::pair<Handler, const char*> routes[] = {{handleRename, "Failed to rename\n"},
                                                      {handleRenameDir, "Failed to rename dir\n"}};
    for (auto [handler, failure] : routes) {
        // Every row fails and leaves the files as they were, which lets the second handler run the
        // same rows. Plain rename(2) would accept a folder onto itself or onto an empty folder
        // such as d/other, so the 500 expected there takes a check beyond that call.
        run(handler, {
                         {"no from", {{"dir", "d"}, {"to", "x"}}, 400, "Invalid params\n"},
                         {"no to", {{"dir", "d"}, {"from", "a"}}, 400, "Invalid params\n"},
                         {"onto a directory", {{"dir", "d"}, {"from", "a"}, {"to", "dir"}}, 500, failure},
                         {"dir onto itself", {{"dir", "d"}, {"from", "dir"}, {"to", "dir"}}, 500, failure},
                         {"dir onto a dir", {{"dir", "d"}, {"from", "dir"}, {"to", "other"}}, 500, failure},
                         {"work dir", {{"dir", ""}, {"from", "."}, {"to", "d/moved"}}, 500, failure},
                         {"missing", {{"dir", "d"}, {"from", "none"}, {"to", "x"}}, 500, failure},
                     });
    }
    run(handleRename, {{"onto a file", {{"dir", "d"}, {"from", "a"}, {"to", "b"}}, 200, kSuccess}});
    EXPECT_EQ(ws.read("d/b"), "A");
    run(handleRenameDir, {{"dir", {{"dir", "d"}, {"from", "dir"}, {"to", "名前\n"}}, 200, kSuccess}});
    EXPECT_TRUE(ws.exists("d/名前\n"));
}

TEST_F(EntryRoutes, Chmod) {
    ws.write("f", "x", 0644);
    ASSERT_EQ(::symlink("f", ws.path("link").c_str()), 0);
    const std::string missing = ws.path("none");
    // Octal 40000000000 is 4 * 8^10 = 2^32, the first value that needs more than 32 bits. "4755"
    // is accepted, but the mode reads back as 0755.
    run(handleChmod, {
                         {"no mode", {{"name", "f"}}, 400, "Missing parameter\n"},
                         {"no name", {{"mode", "644"}}, 400, "Missing parameter\n"},
                         {"not octal", {{"name", "f"}, {"mode", "999"}}, 400, "Invalid mode\n"},
                         {"sign", {{"name", "f"}, {"mode", "+644"}}, 400, "Invalid mode\n"},
                         {"over 32 bits", {{"name", "f"}, {"mode", "40000000000"}}, 400, "Invalid mode\n"},
                         {"high digits ignored", {{"name", "f"}, {"mode", "4755"}}, 200, kSuccess},
                     });
    EXPECT_EQ(ws.mode("f"), 0755u);
    run(handleChmod, {{"through a link", {{"name", "link"}, {"mode", "0600"}}, 200, kSuccess}});
    EXPECT_EQ(ws.mode("f"), 0600u);
    std::string failure = "Failed to chmod: chmod " + missing + ": no such file or directory\n";
    // Octal 17777777777 is 2^31 - 1, so it passes the range check and the request fails only at
    // the missing file, whose full path is in the reply.
    run(handleChmod, {{"missing", {{"name", "none"}, {"mode", "17777777777"}}, 500, failure.c_str()}});
}

TEST_F(EntryRoutes, Chown) {
    ws.write("f", "x");
    ASSERT_EQ(::chown(ws.path("f").c_str(), 0, 0), 0);
    // One known name is enough: with owner "mallory" unknown and group "wheel" known, the uid
    // stays 0 and the gid becomes 1001. With neither known the reply is 400. Digits are not taken
    // as ids, even though 1000 is the uid of alice.
    run(handleChown,
        {
            {"no owner", {{"name", "f"}, {"group", "staff"}}, 400, "Missing parameter\n"},
            {"no name", {{"owner", "alice"}}, 400, "Missing parameter\n"},
            {"unknown owner, no group", {{"name", "f"}, {"owner", "mallory"}}, 400, "Invalid owner/group\n"},
            {"numbers are not names",
             {{"name", "f"}, {"owner", "1000"}, {"group", "1000"}},
             400,
             "Invalid owner/group\n"},
            {"unknown owner, known group", {{"name", "f"}, {"owner", "mallory"}, {"group", "wheel"}}, 200, kSuccess},
        });
    EXPECT_EQ(statOf("f").st_uid, 0u);
    EXPECT_EQ(statOf("f").st_gid, 1001u);
    // The reverse case: "nogroup" does not resolve, so the gid stays 1001 from the step before,
    // while the uid becomes 1000.
    run(handleChown, {{"owner only", {{"name", "f"}, {"owner", "alice"}, {"group", "nogroup"}}, 200, kSuccess}});
    EXPECT_EQ(statOf("f").st_uid, 1000u);
    EXPECT_EQ(statOf("f").st_gid, 1001u);
    std::string failure = "Failed to chown: chown " + ws.path("none") + ": no such file or directory\n";
    run(handleChown, {{"missing", {{"name", "none"}, {"owner", "root"}}, 500, failure.c_str()}});
}

}  // namespace
}  // namespace filemanager
