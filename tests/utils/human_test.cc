/*
 * Pins the exact text of the byte-count and duration formatters, including the trailing space
 * after a duration.
 */
#include "utils/human.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Human, ByteCounts) {
    struct Case {
        uint64_t bytes;
        std::string decimal;
        std::string binary;
    };
    // The unit is chosen before rounding. 1048575 is one byte short of 1 MiB, so it stays in KiB,
    // and 1023.999 prints as "1024.0 KiB".
    const Case cases[] = {
        {0, "0 B", "0 B"},
        {999, "999 B", "999 B"},
        {1000, "1.0 KB", "1000 B"},
        {1023, "1.0 KB", "1023 B"},
        {1024, "1.0 KB", "1.0 KiB"},
        {1536, "1.5 KB", "1.5 KiB"},
        {1500000, "1.5 MB", "1.4 MiB"},
        {999999, "1000.0 KB", "976.6 KiB"},  // rounds up within the smaller unit
        {1048575, "1.0 MB", "1024.0 KiB"},
        {5000000000000ULL, "5.0 TB", "4.5 TiB"},
        {std::numeric_limits<uint64_t>::max(), "18.4 EB", "16.0 EiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(utils::ByteCountDecimal(c.bytes), c.decimal);
        EXPECT_EQ(utils::ByteCountBinary(c.bytes), c.binary);
    }
}

TEST(Human, SecondsToHuman) {
    struct Case {
        int64_t seconds;
        std::string text;
    };
    // After the largest unit, smaller ones are printed even when zero. A year is twelve 30-week
    // months, 12 * 18144000 = 217728000 seconds, and "m" stands for both months and minutes.
    const Case cases[] = {
        {0, "0s "},
        {59, "59s "},
        {60, "1m 0s "},
        {3661, "1h 1m 1s "},
        {86400, "1d 0h 0m 0s "},
        {604800 + 5, "1w 0d 0h 0m 5s "},
        {18144000, "1m 0w 0d 0h 0m 0s "},  // the month is 30 weeks
        {217728000 + 61, "1y 0m 0w 0d 0h 1m 1s "},
        {-5, "-5s "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(utils::SecondsToHuman(c.seconds), c.text);
    }
}

}  // namespace
