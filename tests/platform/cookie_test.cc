/*
 * Checks a lookup that takes Cookie header lines and a name, and returns the value of the first
 * usable match, or nothing.
 */
#include "platform/cookie.h"

#include <gtest/gtest.h>

namespace {

TEST(CookieValue, FindsTheFirstValidCookieOfThatName) {
    struct Case {
        const char* name;
        std::vector<std::string> headers;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"among others", {"lang=en; sysauth=abc; theme=dark"}, "abc"},
        {"blanks and tabs around parts", {" \tsysauth=abc ;x=1"}, "abc"},
        {"the first of two", {"sysauth=one; sysauth=two"}, "one"},
        {"in a later header line", {"a=1", "sysauth=two"}, "two"},
        {"double quotes removed", {R"(sysauth="q")"}, "q"},
        {"an empty value is a value", {"sysauth="}, ""},
        {"a longer name is another cookie", {"sysauth_http=abc"}, std::nullopt},
        {"names match exactly", {"SYSAUTH=abc"}, std::nullopt},
        {"a value with a forbidden byte is skipped", {R"(sysauth=a\b; sysauth=ok)"}, "ok"},
        {"no such cookie", {"a=1; b"}, std::nullopt},
        {"no header", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing optionals keeps an empty value apart from a missing cookie: "sysauth=" must
        // give an engaged empty string, while "a=1; b" must give nullopt.
        EXPECT_EQ(platform::cookieValue(c.headers, "sysauth"), c.value);
    }
}

}  // namespace
