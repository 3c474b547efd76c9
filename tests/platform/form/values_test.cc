/*
 * Checks the two text parsers below the form code: parseQuery, which fills a Values from a query
 * string, and parseMediaType, which splits a header value into a type and its parameters. The
 * first carries on past faults, the second refuses the whole text.
 */
#include "platform/form/values.h"

#include <gtest/gtest.h>

#include "platform/form/media_type.h"

namespace platform::form {
namespace {

TEST(ParseQuery, ReadsPairsAndSkipsBadOnes) {
    struct Case {
        const char* text;
        // An empty list means that the key must not have been stored at all, as for a pair that
        // was skipped.
        std::vector<std::pair<std::string, std::vector<std::string>>> want;
        const char* fault;  // the first fault's text, "" for none
    };
    const Case cases[] = {
        {"a=1&b=2", {{"a", {"1"}}, {"b", {"2"}}}, ""},
        {"a=1&a=2&a=", {{"a", {"1", "2", ""}}}, ""},
        {"a+b=c%20d+e%2B", {{"a b", {"c d e+"}}}, ""},
        {"key&&=v&", {{"key", {""}}, {"", {"v"}}}, ""},
        {"%E4%B8%AD=%22q%22%0A", {{"中", {"\"q\"\n"}}}, ""},
        {"bad=%zz&ok=1&tail=%4", {{"ok", {"1"}}, {"bad", {}}, {"tail", {}}}, "invalid URL escape \"%zz\""},
        {"x=1;y=2&z=3", {{"z", {"3"}}, {"x", {}}}, "invalid semicolon separator in query"},
    };
    for (const Case& c : cases) {
        Values values;
        // The returned error is the first fault, but pairs after it are still read:
        // "bad=%zz&ok=1&tail=%4" reports %zz, stores ok and skips both others.
        Error err = parseQuery(c.text, values);
        EXPECT_EQ(err.message(), c.fault) << c.text;
        for (const auto& [key, want] : c.want) {
            EXPECT_EQ(values.all(key), want) << c.text << " key " << key;
            EXPECT_EQ(values.get(key), want.empty() ? "" : want.front()) << c.text << " key " << key;
        }
    }
}

TEST(ParseMediaType, TypesAndParameters) {
    // The type and the parameter names come back in lower case, a semicolon inside quotes does not
    // end the value, and a final semicolon is accepted.
    auto ct = parseMediaType(R"(Multipart/Form-Data; Boundary="a b;c"; charset=utf-8;)");
    ASSERT_TRUE(ct);
    EXPECT_EQ(ct->type, "multipart/form-data");
    EXPECT_EQ(ct->params["boundary"], "a b;c");
    EXPECT_EQ(ct->params["charset"], "utf-8");

    // Escaped quotes are undone; a backslash before an ordinary character stays (raw Windows paths).
    auto cd = parseMediaType(R"(form-data; name="file"; filename="C:\dir\a\"b\".txt")");
    ASSERT_TRUE(cd);
    EXPECT_EQ(cd->type, "form-data");
    EXPECT_EQ(cd->params["filename"], R"(C:\dir\a"b".txt)");

    for (const char* bad :
         {"", "; a=b", "text/", "text/plain; a", "text/plain; a=\"open", "a/b; x=1; x=2", "a/b; =v", "a/b junk"}) {
        EXPECT_FALSE(parseMediaType(bad)) << bad;
    }
}

}  // namespace
}  // namespace platform::form
