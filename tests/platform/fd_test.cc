/*
 * Checks the descriptor helpers on real files: writing a whole buffer, reading at explicit
 * offsets, turning errno into text, and owning a descriptor through close, move and release.
 */
#include "platform/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <string>

namespace platform {
namespace {

// An unnamed temporary file, open for reading and writing.
UniqueFd tempFile() {
    // mkostemp writes the chosen name into this array, so it cannot be a literal. Unlinking then
    // removes the name at once, and the file lives until its descriptor closes.
    char path[] = "/tmp/fd-test-XXXXXX";
    UniqueFd fd(::mkostemp(path, O_CLOEXEC));
    ::unlink(path);
    return fd;
}

TEST(Fd, WriteAllThenReadersAtTheirOwnOffsets) {
    UniqueFd fd = tempFile();
    ASSERT_TRUE(fd);
    std::string data(200000, 'x');  // more than one write may take on a pipe, less than memory matters
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
    ASSERT_FALSE(writeAll(fd.get(), data));

    // Two readers share the descriptor without disturbing each other.
    FdReader first(fd.get());
    // Starts at 199997, so the first read finds 3 bytes though 8 are asked for, and the next
    // returns 0 at the end.
    FdReader tail(fd.get(), static_cast<off_t>(data.size() - 3));
    char buf[8];
    ASSERT_EQ(first.read(buf, 4).value(), 4u);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    ASSERT_EQ(tail.read(buf, sizeof buf).value(), 3u);
    EXPECT_EQ(std::string(buf, 3), data.substr(data.size() - 3));
    EXPECT_EQ(tail.read(buf, sizeof buf).value(), 0u);
    ASSERT_EQ(first.read(buf, 2).value(), 2u);
    EXPECT_EQ(std::string(buf, 2), "ef");
    // The letters repeat every 26 bytes, so offset 26 is an 'a' again.
    EXPECT_EQ(readAt(fd.get(), buf, 3, 26).value(), 3u);
    EXPECT_EQ(std::string(buf, 3), "abc");
}

TEST(Fd, FailuresCarryGoStyleErrnoTexts) {
    EXPECT_EQ(errnoText(ENOENT), "no such file or directory");
    EXPECT_EQ(errnoText(EACCES), "permission denied");
    EXPECT_EQ(libcErrnoText(ENOENT), "No such file or directory");
    char buf[1];
    auto bad = readAt(-1, buf, 1, 0);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "bad file descriptor");
    EXPECT_EQ(writeAll(-1, "x").message(), "bad file descriptor");

    UniqueFd fd = tempFile();
    // Kept because fd gives up the number on close; fcntl below needs it to show that the
    // descriptor is really closed.
    int raw = fd.get();
    EXPECT_FALSE(fd.close());
    EXPECT_FALSE(fd);
    EXPECT_FALSE(fd.close());  // a second close does nothing
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1);

    UniqueFd moved = tempFile();
    UniqueFd taker(std::move(moved));
    EXPECT_FALSE(moved);
    EXPECT_TRUE(taker);
    // After release the descriptor has no owner to close it, so the test has to.
    int released = taker.release();
    EXPECT_FALSE(taker);
    EXPECT_EQ(::close(released), 0);
}

}  // namespace
}  // namespace platform
