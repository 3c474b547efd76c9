/*
 * Checks that goQuote writes a string as a quoted Go literal: printable text stays, control
 * characters and invalid bytes are escaped.
 */
#include "platform/go_quote.h"

#include <gtest/gtest.h>

namespace {

TEST(GoQuote, EscapesAsGoDoes) {
    struct Case {
        // Views, so that one input can hold a zero byte: its length of 4 is given explicitly, as a
        // plain literal would end at that byte.
        std::string_view in, want;
    } cases[] = {
        {"", R"("")"},
        {"127.0.0.1:3038", R"("127.0.0.1:3038")"},
        {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
        {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
        {std::string_view("\x00\x01\x1f\x7f", 4), R"("\x00\x01\x1f\x7f")"},
        {"中文 é 😀", "\"中文 é 😀\""},
        // Bytes that are not valid UTF-8: stray, truncated, overlong, surrogate.
        {"\xff", R"("\xff")"},
        {"\xe4\xb8!", R"("\xe4\xb8!")"},
        {"\xc0\x80", R"("\xc0\x80")"},
        {"\xed\xa0\x80", R"("\xed\xa0\x80")"},
        // Valid characters that do not print.
        {"\u00a0", R"("\u00a0")"},
        {"\u2028", R"("\u2028")"},
        {"\ufeff", R"("\ufeff")"},
        {"\U0010ffff", R"("\U0010ffff")"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::goQuote(c.in), c.want) << c.want;
}

}  // namespace
