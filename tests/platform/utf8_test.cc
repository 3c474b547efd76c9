/*
 * Checks the UTF-8 decoder, encoder and rune counter against each other and against fixed byte
 * strings. Decoding yields a rune and the number of bytes it took, and a malformed sequence costs
 * one byte, so a caller can step over it and carry on. A full sweep of the code space then ties
 * encoding to decoding, while the tables pin the edges.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::utf8::appendRune;
using platform::utf8::badByte;
using platform::utf8::decodeRune;
using platform::utf8::kRuneError;
using platform::utf8::runeCount;

TEST(Utf8, DecodeRune) {
    struct Case {
        const char* name;
        std::string in;
        char32_t rune;
        size_t width;
    };
    // Literals such as "\xE2\x82" "A" are split because a hex escape takes every hex digit after
    // it, and A is one.
    const Case cases[] = {
        {"empty", "", kRuneError, 0},
        {"ASCII", "a\xff", 'a', 1},
        {"two bytes", "\xC3\xA9x", 0xE9, 2},
        {"three bytes", "\xE2\x82\xAC", 0x20AC, 3},
        {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
        {"smallest of each width", "\xC2\x80", 0x80, 2},
        {"smallest three", "\xE0\xA0\x80", 0x800, 3},
        {"smallest four", "\xF0\x90\x80\x80", 0x10000, 4},
        {"largest rune", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"an encoded U+FFFD is a rune", "\xEF\xBF\xBD", 0xFFFD, 3},
        {"overlong two", "\xC0\x80", kRuneError, 1},
        {"overlong two, highest", "\xC1\xBF", kRuneError, 1},
        {"overlong three", "\xE0\x9F\xBF", kRuneError, 1},
        {"overlong four", "\xF0\x8F\xBF\xBF", kRuneError, 1},
        {"first surrogate", "\xED\xA0\x80", kRuneError, 1},
        {"last surrogate", "\xED\xBF\xBF", kRuneError, 1},
        {"just below the surrogates", "\xED\x9F\xBF", 0xD7FF, 3},
        {"above U+10FFFF", "\xF4\x90\x80\x80", kRuneError, 1},
        {"lead byte past F4", "\xF5\x80\x80\x80", kRuneError, 1},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", kRuneError, 1},
        {"stray continuation", "\x80", kRuneError, 1},
        {"cut short after two of three", "\xE2\x82", kRuneError, 1},
        {"cut short after three of four", "\xF0\x9F\x98", kRuneError, 1},
        {"ASCII where the third byte belongs",
         "\xE2\x82"
         "A",
         kRuneError, 1},
        {"ASCII where the fourth byte belongs",
         "\xF0\x9F\x98"
         "A",
         kRuneError, 1},
        {"lead byte where a continuation belongs", "\xC3\xC3", kRuneError, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = decodeRune(c.in);
        EXPECT_EQ(got.first, c.rune);
        EXPECT_EQ(got.second, c.width);
        // Width tells the three uses of the error rune apart: 0 is empty input, 1 is a bad byte,
        // and 3 is a U+FFFD that was really encoded.
        EXPECT_EQ(badByte(got), c.width == 1 && c.rune == kRuneError);
    }
}

TEST(Utf8, EveryRuneSurvivesEncodingAndDecoding) {
    for (char32_t r = 0; r <= platform::utf8::kMaxRune; ++r) {
        // Surrogates have no encoding of their own; appendRune writes the replacement for them, so
        // they could not come back unchanged.
        if (r >= 0xD800 && r <= 0xDFFF) continue;
        std::string s;
        appendRune(s, r);
        size_t width = r < 0x80 ? 1 : r < 0x800 ? 2 : r < 0x10000 ? 3 : 4;
        auto got = decodeRune(s);
        // FAIL leaves the test at the first mismatch, so a broken encoder does not print a million
        // failures.
        if (s.size() != width || got.first != r || got.second != width) {
            FAIL() << "rune " << std::hex << static_cast<uint32_t>(r);
        }
    }
}

TEST(Utf8, AppendRuneWritesWhatIsNoRuneAsReplacement) {
    // Both ends of the surrogate range, the first value past U+10FFFF, and the largest 32-bit
    // value.
    const char32_t bad[] = {0xD800, 0xDFFF, 0x110000, 0xFFFFFFFF};
    for (char32_t r : bad) {
        std::string s = "x";
        appendRune(s, r);
        EXPECT_EQ(s, "x\xEF\xBF\xBD") << std::hex << static_cast<uint32_t>(r);
    }
}

TEST(Utf8, RuneCountCountsEachBadByteOnce) {
    struct Case {
        std::string in;
        size_t want;
    };
    // A failed sequence is not skipped whole: ED A0 80 fails at ED, then A0 and 80 are stray
    // continuations, giving 3.
    const Case cases[] = {
        {"", 0},         {"abc", 3},      {"h\xC3\xA9!", 3},   {"\xF0\x9F\x98\x80\xE2\x82\xAC", 2},
        {"\x80\x80", 2}, {"\xE2\x82", 2}, {"\xED\xA0\x80", 3}, {"a\xF0\x9F\x98", 4},
    };
    for (const auto& c : cases) EXPECT_EQ(runeCount(c.in), c.want) << c.in;
}

}  // namespace
