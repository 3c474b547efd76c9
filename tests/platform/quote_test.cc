/*
 * Checks the quoting of words for two readers: shellQuote by letting bash read them back, uciQuote
 * by its exact output and its refusals.
 */
#include "platform/quote.h"

#include <gtest/gtest.h>

#include "platform/exec/exec.h"

namespace {

// Hostile words must come back from bash exactly as they went in.
const char* const kHostile[] = {
    "plain", "", "it's", "say \"hi\"", "$(touch /tmp/pwned)", "`id`", "back\\slash", "two  blanks",
    "line\nfeed", "$HOME ${PATH}", "semi;colon && amp", "'", "''", "*", "tab\there", "中文",
};

TEST(ShellQuote, BashReadsBackEveryWord) {
    for (const char* word : kHostile) {
        // printf %s adds no line feed, so the output must equal the word.
        auto out = platform::exec::run(platform::Context::background(),
                                       platform::exec::Command::bash("printf %s " + platform::shellQuote(word)));
        ASSERT_FALSE(out.error) << word << ": " << out.error.message();
        EXPECT_EQ(out.out, word);
    }
}

TEST(UciQuote, QuotesAndRefusesLineBreaksAndNul) {
    EXPECT_EQ(*platform::uciQuote("a b"), "'a b'");
    // A quote closes the text, adds an escaped quote and opens it again.
    EXPECT_EQ(*platform::uciQuote("it's"), "'it'\\''s'");
    EXPECT_EQ(*platform::uciQuote("$HOME`x`"), "'$HOME`x`'");
    EXPECT_FALSE(platform::uciQuote("line\nfeed"));
    EXPECT_FALSE(platform::uciQuote("cr\r"));
    // The given length carries the text past its NUL.
    EXPECT_FALSE(platform::uciQuote(std::string_view("a\0';x;'", 8)));
}

}  // namespace
