// On a full disk a write fails whole: the file it would replace keeps its old
// content, and no temporary file is left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "filemanager/routes.h"
#include "sandboxed.h"
#include "support/disk_contents.h"
#include "workspace.h"

namespace filemanager {
namespace {

namespace fs = std::filesystem;
using testing::expectReply;
using testing::postForm;
using testsupport::fileBytes;
using testsupport::folderNames;

// The folders are made first because ofstream does not create them. The stream is a temporary, so
// the file is flushed and closed when the statement ends, before the next line looks at it.
void writeAll(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

TEST(SmallDisk, FailedWritesKeepTheOldContent) {
    std::string disk = testing::smallDisk("256k");
    if (disk.empty()) return;
    testing::Workspace ws;  // the user and group databases
    ws.opts.dir = disk + "/work";
    const fs::path work = ws.opts.dir;
    writeAll(work / "keep.txt", "old content");
    // Takes 150 of the 256 KiB, leaving at most 106. Neither the 200 KiB of tooMuch nor a second
    // copy of this file fits.
    writeAll(work / "big.bin", std::string(150 << 10, 'b'));
    writeAll(work / "dst/big.bin", "old copy");
    const std::string tooMuch(200 << 10, 'n');  // more than the disk has left

    platform::io::StringReader upload(
        "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"keep.txt\"\r\n\r\n" + tooMuch +
        "\r\n--B--\r\n");
    expectReply(handleUpload(ws.opts, "multipart/form-data; boundary=B", "", upload), 500, "Failed to save file\n");
    EXPECT_EQ(fileBytes(work / "keep.txt"), "old content");

    expectReply(handleWriteFile(ws.opts, postForm({{"name", "keep.txt"}, {"content", tooMuch}})), 500,
                "Failed to write file\n");
    EXPECT_EQ(fileBytes(work / "keep.txt"), "old content");

    // A copy reports failures by name in a 200 reply, where the two writes above answer 500.
    expectReply(handleCopy(ws.opts, postForm({{"srcDir", "/"}, {"dstDir", "dst"}, {"names[]", "big.bin"}})), 200,
                "{\"failed\":[\"big.bin\"],\"success\":false}\n");
    EXPECT_EQ(fileBytes(work / "dst/big.bin"), "old copy");

    // Exact sets of names, so a leftover temporary file fails the test whatever it is called.
    EXPECT_EQ(folderNames(work), (std::set<std::string>{"big.bin", "dst", "keep.txt"}));
    EXPECT_EQ(folderNames(work / "dst"), (std::set<std::string>{"big.bin"}));
    // What fits is written.
    expectReply(handleWriteFile(ws.opts, postForm({{"name", "keep.txt"}, {"content", "new"}})), 200,
                R"({"success":true})");
    // The same kind of request works with 3 bytes, so it was the size that made the earlier one
    // fail.
    EXPECT_EQ(fileBytes(work / "keep.txt"), "new");
}

}  // namespace
}  // namespace filemanager
