#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "filemanager/routes.h"
#include "support/chunk_reader.h"
#include "support/disk_contents.h"
#include "workspace.h"

namespace filemanager {
namespace {

using testing::expectReply;
using testing::postForm;
using testing::queryForm;
using testing::Workspace;

class FileRoutes : public ::testing::Test {
protected:
    Reply list(const testing::Pairs& query) { return handleList(ws.opts, queryForm(query)); }
    void setTimes(const std::string& rel, time_t t) {
        struct timespec times[2] = {{t, 0}, {t, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, ws.path(rel).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    Workspace ws;
};

TEST_F(FileRoutes, ListEmptyOrHiddenOnlyIsNull) {
    ws.mkdir("empty");
    expectReply(list({{"dir", "empty"}}), 200, "null\n");
    ws.write("hid/.profile", "x");
    expectReply(list({{"dir", "hid"}}), 200, "null\n");
    ws.opts.all = true;
    EXPECT_NE(list({{"dir", "hid"}}).body.find("\".profile\""), std::string::npos);
}

TEST_F(FileRoutes, ListOrderAndSearch) {
    for (const char* d : {"d/b", "d/A"}) ws.mkdir(d);
    for (const char* f : {"d/c", "d/B", "d/.Bhidden"}) ws.write(f, "");
    auto names = [](const Reply& r) {
        std::vector<std::string> out;
        for (size_t at = 0; (at = r.body.find("\"name\":\"", at)) != std::string::npos;) {
            at += 8;
            out.push_back(r.body.substr(at, r.body.find('"', at) - at));
        }
        return out;
    };
    EXPECT_EQ(names(list({{"dir", "d"}})), (std::vector<std::string>{"A", "b", "B", "c"}));
    EXPECT_EQ(names(list({{"dir", "d"}, {"search", "B"}})), (std::vector<std::string>{"b", "B"}));
    ws.opts.all = true;
    EXPECT_EQ(names(list({{"dir", "d"}, {"search", "bH"}})), (std::vector<std::string>{".Bhidden"}));
}

TEST_F(FileRoutes, ListEntryFields) {
    ws.write("d/f \"q\"\n中", "abc", 0640);
    ASSERT_EQ(::lchown(ws.path("d/f \"q\"\n中").c_str(), 1000, 1001), 0);
    setTimes("d/f \"q\"\n中", 1700000000);
    ws.mkdir("target");
    ASSERT_EQ(::symlink("../target", ws.path("d/to-dir").c_str()), 0);
    ASSERT_EQ(::lchown(ws.path("d/to-dir").c_str(), 4242, 4243), 0);
    setTimes("d/to-dir", 1600000000);
    ASSERT_EQ(::symlink("nowhere", ws.path("d/dangling").c_str()), 0);
    setTimes("d/dangling", 1500000000);
    ASSERT_EQ(::lchown(ws.path("d/dangling").c_str(), 0, 0), 0);

    // Sizes of links are their target texts' lengths; owners of unknown ids are the ids.
    expectReply(list({{"dir", "/../d/"}}), 200,
                R"([{"name":"to-dir","size":9,"modtime":1600000000,"isdir":true,"issymlink":true,)"
                R"("linktarget":"../target","mode":"lrwxrwxrwx","owner":"4242","group":"4243"},)"
                R"({"name":"dangling","size":7,"modtime":1500000000,"isdir":false,"issymlink":true,)"
                R"("linktarget":"nowhere","mode":"lrwxrwxrwx","owner":"root","group":"root"},)"
                R"({"name":"f \"q\"\n中","size":3,"modtime":1700000000,"isdir":false,"issymlink":false,)"
                R"("mode":"-rw-r-----","owner":"alice","group":"wheel"}])"
                "\n");
}

TEST_F(FileRoutes, ListFailures) {
    ws.write("file", "x");
    for (const char* dir : {"missing", "file"}) {
        Reply r = list({{"dir", dir}});
        expectReply(r, 500, "Failed to read dir\n");
        EXPECT_EQ(r.headers()[0].second, "text/plain; charset=utf-8");
    }
}

TEST_F(FileRoutes, ReadFileLimitsAndKinds) {
    const int64_t limit = kMaxEditBytes;
    ws.write("exact", std::string(limit, 'a'));
    ws.write("over", std::string(limit + 1, 'a'));
    ws.write("bad utf8", "ok\xff<");
    ws.mkdir("dir");
    ASSERT_EQ(::mkfifo(ws.path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("bad utf8", ws.path("link").c_str()), 0);
    struct Case {
        const char* name;
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"", 400, "No filename\n"},
        {"missing", 404, "File not found\n"},
        {"over", 403, "File too large to edit\n"},
        {"dir", 500, "Failed to read file\n"},
        {"fifo", 500, "Failed to read file\n"},  // refused, never opened: a FIFO would block
        {"bad utf8", 200, "{\"content\":\"ok\\ufffd\\u003c\",\"success\":true}\n"},
        {"link", 200, "{\"content\":\"ok\\ufffd\\u003c\",\"success\":true}\n"},
        {"exact", 200, "{\"content\":\"" + std::string(limit, 'a') + "\",\"success\":true}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectReply(handleReadFile(ws.opts, queryForm({{"name", c.name}})), c.status, c.body);
    }
}

TEST_F(FileRoutes, WriteFileReplacesExistingFilesOnly) {
    ws.write("notes", "old text", 0600);
    Reply ok = handleWriteFile(ws.opts, postForm({{"name", "notes"}, {"content", "new"}}));
    expectReply(ok, 200, R"({"success":true})");
    EXPECT_EQ(ok.headers().at(0).second, "application/json");
    EXPECT_EQ(ws.read("notes"), "new");
    EXPECT_EQ(ws.mode("notes"), 0600u);
    // Through a link the file it names is written; the link stays.
    ASSERT_EQ(::symlink("notes", ws.path("notes-link").c_str()), 0);
    expectReply(handleWriteFile(ws.opts, postForm({{"name", "notes-link"}, {"content", "linked"}})), 200,
                R"({"success":true})");
    EXPECT_EQ(ws.read("notes"), "linked");
    EXPECT_TRUE(std::filesystem::is_symlink(ws.path("notes-link")));

    // The size rule looks at the file on disk, not at the new content.
    std::string big(kMaxEditBytes + 10, 'b');
    expectReply(handleWriteFile(ws.opts, postForm({{"name", "notes"}, {"content", big}})), 200, R"({"success":true})");
    EXPECT_EQ(ws.read("notes"), big);
    expectReply(handleWriteFile(ws.opts, postForm({{"name", "notes"}, {"content", "x"}})), 403,
                "File too large to edit\n");

    ws.mkdir("dir");
    ASSERT_EQ(::mkfifo(ws.path("fifo").c_str(), 0644), 0);
    const std::tuple<const char*, int, const char*> cases[] = {
        {"", 400, "No filename\n"},
        {"missing", 404, "File not found\n"},
        {"dir", 500, "Failed to write file\n"},
        {"fifo", 500, "Failed to write file\n"},
    };
    for (auto [name, status, body] : cases) {
        expectReply(handleWriteFile(ws.opts, postForm({{"name", name}, {"content", "x"}})), status, body);
    }
    EXPECT_FALSE(ws.exists("missing"));
}

std::string multipartBody(const std::string& dir, const std::string& fileName, const std::string& content) {
    return "--B\r\nContent-Disposition: form-data; name=\"dir\"\r\n\r\n" + dir +
           "\r\n--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName +
           "\"\r\nContent-Type: text/plain\r\n\r\n" + content + "\r\n--B--\r\n";
}

const char* const kUploadType = "multipart/form-data; boundary=B";

Reply upload(const Workspace& ws, const std::string& body, const std::string& query = "") {
    platform::io::StringReader reader(body);
    return handleUpload(ws.opts, kUploadType, query, reader);
}

std::string valuePart(const std::string& name, const std::string& value) {
    return "--B\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}
std::string filePart(const std::string& name, const std::string& fileName, const std::string& content) {
    return "--B\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + fileName + "\"\r\n\r\n" +
           content + "\r\n";
}

// Hands out its body in small pieces and, once `at` bytes are out, looks at the disk once.
class WatchedBody : public platform::io::Reader {
public:
    WatchedBody(std::string body, size_t at, std::function<void()> look, std::string error = "")
        : in_(std::move(body), 4096, std::move(error)), at_(at), look_(std::move(look)) {}
    platform::Result<size_t> read(char* buf, size_t n) override {
        if (served_ >= at_ && look_) std::exchange(look_, nullptr)();
        auto got = in_.read(buf, served_ < at_ ? std::min(n, at_ - served_) : n);
        if (got) served_ += *got;
        return got;
    }

private:
    testsupport::ChunkReader in_;
    size_t served_ = 0;
    size_t at_;
    std::function<void()> look_;
};

TEST_F(FileRoutes, UploadStreamsIntoATemporaryFileBesideTheTarget) {
    ws.write("up/big.bin", "old");
    const std::string content(1 << 20, 'c');
    const std::string head = valuePart("dir", "up") + filePart("file", "big.bin", "");
    const std::string body = head.substr(0, head.size() - 2) + content + "\r\n--B--\r\n";
    const std::string pid = std::to_string(::getpid());
    bool looked = false;
    WatchedBody watched(body, head.size() + content.size() / 2, [&] {
        looked = true;
        // Half the file is out: it is on disk beside its target, and the target is untouched.
        auto names = testsupport::folderNames(ws.path("up"));
        ASSERT_EQ(names.size(), 2u);
        std::string temp = *names.begin();
        EXPECT_TRUE(temp.starts_with(".big.bin.") && temp.ends_with(".tmp-" + pid)) << temp;
        EXPECT_GE(std::filesystem::file_size(ws.path("up/" + temp)), content.size() / 4);
        EXPECT_EQ(ws.read("up/big.bin"), "old");
    });
    expectReply(handleUpload(ws.opts, kUploadType, "", watched), 200, "{\"size\":1048576,\"success\":true}\n");
    EXPECT_TRUE(looked);
    EXPECT_TRUE(ws.read("up/big.bin") == content);
    EXPECT_EQ(testsupport::folderNames(ws.path("up")), std::set<std::string>{"big.bin"});
}

TEST_F(FileRoutes, UploadCutShortOrBrokenAfterTheFileKeepsTheOldFile) {
    ws.write("up/keep.txt", "original");
    const std::string content(200 << 10, 'n');
    const std::string whole = valuePart("dir", "up") + filePart("file", "keep.txt", content) + "--B--\r\n";
    struct Case {
        const char* name;
        std::string body;
        std::string error;  // how the body ends: cut short, or the client gone
    };
    const Case cases[] = {
        {"cut in the file", whole.substr(0, whole.size() - 1000), ""},
        {"client gone in the file", whole.substr(0, whole.size() - 1000), "connection reset by peer"},
        {"broken after the file", valuePart("dir", "up") + filePart("file", "keep.txt", content) + "--B junk\r\n", ""},
        {"cut after the file",
         valuePart("dir", "up") + filePart("file", "keep.txt", content) +
             "--B\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\nunfinished",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ChunkReader body(c.body, 64 << 10, c.error);
        expectReply(handleUpload(ws.opts, kUploadType, "", body), 400, "No file\n");
        EXPECT_EQ(ws.read("up/keep.txt"), "original");
        EXPECT_EQ(testsupport::folderNames(ws.path("up")), std::set<std::string>{"keep.txt"});
    }
}

TEST_F(FileRoutes, UploadFolderFromAnyPartOfTheRequest) {
    struct Case {
        const char* name;
        std::string body;
        std::string query;
        const char* lands;
    };
    const Case cases[] = {
        // As the page sends it: the folder, then the file.
        {"folder first", valuePart("dir", "a") + filePart("file", "f1", "one") + "--B--\r\n", "dir=q", "a/f1"},
        {"folder in the query only", filePart("file", "f2", "two") + "--B--\r\n", "dir=q", "q/f2"},
        // A folder after the file still counts, as it would were the body read first.
        {"folder after the file", filePart("file", "f3", "three") + valuePart("dir", "b") + "--B--\r\n", "dir=q",
         "b/f3"},
        {"folder after the file, the same", filePart("file", "f4", "four") + valuePart("dir", "q") + "--B--\r\n",
         "dir=q", "q/f4"},
        // Other file parts are skipped; the first part named "file" counts.
        {"other parts",
         filePart("other", "o", "skip") + valuePart("dir", "c") + filePart("file", "f5", "five") +
             filePart("file", "f6", "six") + "--B--\r\n",
         "", "c/f5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reply r = upload(ws, c.body, c.query);
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_TRUE(ws.exists(c.lands));
    }
    EXPECT_EQ(ws.read("b/f3"), "three");
    EXPECT_FALSE(ws.exists("q/f3"));
    EXPECT_FALSE(ws.exists("c/o"));
    EXPECT_FALSE(ws.exists("c/f6"));
    // No temporary file is left anywhere.
    for (const char* dir : {"a", "b", "c", "q"}) {
        for (const std::string& name : testsupport::folderNames(ws.path(dir))) EXPECT_FALSE(name.starts_with('.'));
    }
}

TEST_F(FileRoutes, UploadCreatesOrReplaces) {
    expectReply(upload(ws, multipartBody("up/new", "a.txt", "hello")), 200, "{\"size\":5,\"success\":true}\n");
    EXPECT_EQ(ws.read("up/new/a.txt"), "hello");

    // An existing file is written in place: its mode stays.
    ws.write("up/keep.txt", "a much longer old content", 0600);
    expectReply(upload(ws, multipartBody("up", "keep.txt", "new")), 200, "{\"size\":3,\"success\":true}\n");
    EXPECT_EQ(ws.read("up/keep.txt"), "new");
    EXPECT_EQ(ws.mode("up/keep.txt"), 0600u);

    // Only the last element of the sent name counts.
    expectReply(upload(ws, multipartBody("up", "../../etc/evil.txt", "x")), 200, "{\"size\":1,\"success\":true}\n");
    EXPECT_EQ(ws.read("up/evil.txt"), "x");
}

TEST_F(FileRoutes, UploadFailures) {
    ws.write("up/keep.txt", "original");
    ws.write("plain", "f");
    ws.mkdir("up/sub");
    struct Case {
        const char* name;
        std::string body;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"no file part", "--B\r\nContent-Disposition: form-data; name=\"dir\"\r\n\r\nup\r\n--B--\r\n", 400,
         "No file\n"},
        {"body cut short", multipartBody("up", "keep.txt", "partial").substr(0, 150), 400, "No file\n"},
        {"dir is a file", multipartBody("plain", "a", "x"), 500, "Failed to create dir\n"},
        {"target is a directory", multipartBody("up", "sub", "x"), 500, "Failed to save file\n"},
        {"name is the directory", multipartBody("up", "..", "x"), 500, "Failed to save file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectReply(upload(ws, c.body), c.status, c.message);
    }
    EXPECT_EQ(ws.read("up/keep.txt"), "original");
}

}  // namespace
}  // namespace filemanager
