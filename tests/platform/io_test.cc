/*
 * Checks that five bytes read through a three-byte buffer arrive as 3, 2, then 0.
 */
#include "platform/io.h"
#include <gtest/gtest.h>
TEST(Io, StringReaderReadsToEnd) {
    platform::io::StringReader r("abcde");
    char buf[3];
    EXPECT_EQ(*r.read(buf, 3), 3u);
    EXPECT_EQ(*r.read(buf, 3), 2u);
    EXPECT_EQ(*r.read(buf, 3), 0u);
}
