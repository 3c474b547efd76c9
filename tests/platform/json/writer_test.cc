/*
 * Writes records, containers, raw text and dynamic values as JSON and compares the exact text or
 * the error. Each table row holds a function that does the writing, so values of unrelated types
 * fit in one table, and check() runs them in turn. Some dynamic values are first read with the
 * JSON reader, so those rows need it to work too. The last tests cover encoding to a stream and
 * deep nesting.
 */
#include "platform/json/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/json/records.h"

namespace {

using namespace jsontest;

struct WriteCase {
    const char* name;
    // Run only inside check(), so a failure is reported under the row's own name.
    std::function<platform::Result<std::string>()> write;
    std::string want;  // the exact text, or the error's text when `fails`
    bool fails = false;
};

// Takes the value by copy and moves it into the closure, since the row outlives the expression
// that built the value.
template <class T>
std::function<platform::Result<std::string>()> of(T v) {
    return [v = std::move(v)] { return json::marshal(v); };
}

// Gives a dynamic value from text; a parse failure is reported here but does not end the test.
json::Value parsed(std::string_view text) {
    json::Value v;
    EXPECT_FALSE(json::unmarshal(text, v));
    return v;
}

void check(const std::vector<WriteCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = c.write();
        if (c.fails) {
            // A failed ASSERT returns from check() and skips the remaining rows. It has to stop
            // here, because the next line reads an error that a successful result does not hold.
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(got.error().message(), c.want);
        } else {
            ASSERT_TRUE(got.has_value()) << got.error().message();
            EXPECT_EQ(*got, c.want);
        }
    }
}

TEST(JsonWrite, Records) {
    // In is left at its default, which is why the expected text has "inner":{"n":0} among the
    // filled fields.
    Target full;
    full.Name = "n";
    full.Count = -3;
    full.Small = -128;
    full.Big = std::numeric_limits<uint64_t>::max();
    full.Ratio = 0.5;
    // Expected back as 0.1. Formatted as a double, the same value would show the digits of
    // 0.10000000149011612.
    full.Single = 0.1f;
    full.On = true;
    full.Tags = std::vector<std::string>{"a"};
    // Zero on purpose: the optional is engaged, so omitempty must keep it.
    full.Ptr = 0;
    full.Items = {{1, "x"}};
    full.Attrs = {{"k", 1}};
    full.Extra = 1;
    full.Raw.text = "{}";
    full.Upper = "U";
    full.Lower = "l";
    check({
        {"envelope, nothing set: success is null, the rest omitted", of(Envelope{}), R"({"success":null})"},
        {"envelope, keys in field order", of(Envelope{"d", "e", "s", -1001}),
         R"({"detail":"d","error":"e","scope":"s","success":-1001})"},
        {"omitempty drops every empty kind but never a record", of(Target{}), R"({"inner":{"n":0}})"},
        {"optional holding zero is not empty; engaged empty list is",
         of(Target{.Tags = std::vector<std::string>{}, .Ptr = 0}), R"({"ptr":0,"inner":{"n":0}})"},
        {"every kind filled", of(full),
         R"({"name":"n","count":-3,"small":-128,"big":18446744073709551615,"ratio":0.5,"single":0.1,"on":true,)"
         R"("tags":["a"],"ptr":0,"inner":{"n":0},"items":[{"n":1,"s":"x"}],"attrs":{"k":1},"extra":1,"raw":{},)"
         R"("ID":"U","id":"l"})"},
        {"null list, empty list, null pointer", of(Lists{}), R"({"plain":[],"nilable":null,"maybe":null})"},
        {"empty list that is not nil", of(Lists{{1, 2}, std::vector<int>{}, Inner{7, ""}}),
         R"({"plain":[1,2],"nilable":[],"maybe":{"n":7}})"},
        {"list of records", of(std::vector<Inner>{{1, "a"}, {2, ""}}), R"([{"n":1,"s":"a"},{"n":2}])"},
        {"map keys sorted by bytes and escaped",
         of(std::map<std::string, int>{{"b", 1}, {"a", 2}, {"B", 3}, {"<", 4}, {"\xc3\xa9", 5}}),
         R"({"\u003c":4,"B":3,"a":2,"b":1,"é":5})"},
        {"empty map", of(std::map<std::string, Inner>{}), "{}"},
        {"integer widths", of(std::vector<int64_t>{std::numeric_limits<int64_t>::min(), 0, 42}),
         "[-9223372036854775808,0,42]"},
        {"unsigned widths", of(std::vector<uint16_t>{65535, 0}), "[65535,0]"},
        {"bools", of(std::vector<bool>{true, false}), "[true,false]"},
    });
}

TEST(JsonWrite, Strings) {
    // Invalid UTF-8 costs one replacement for each byte, not one for each sequence: the three
    // bytes of an encoded surrogate give three. The literals are broken after some hex escapes
    // because a following "b" or "c" would be read as another hex digit. The NUL case passes its
    // length, since the string would otherwise end at the zero byte.
    check({
        {"HTML characters", of(std::string("<a href=\"x\">&amp;</a>")),
         R"("\u003ca href=\"x\"\u003e\u0026amp;\u003c/a\u003e")"},
        {"line and paragraph separators",
         of(std::string("a\xe2\x80\xa8"
                        "b\xe2\x80\xa9"
                        "c")),
         R"("a\u2028b\u2029c")"},
        {"control bytes; DEL and slash as they are", of(std::string("\n\r\t\b\f\x01\x1f\x7f\\/")),
         R"("\n\r\t\b\f\u0001\u001f)"
         "\x7f"
         R"(\\/")"},
        {"NUL byte", of(std::string("a\0b", 3)), R"("a\u0000b")"},
        {"valid multi-byte text kept", of(std::string("获取当前联网接口失败 😀")), "\"获取当前联网接口失败 😀\""},
        {"invalid byte",
         of(std::string("a\xff"
                        "b")),
         R"("a\ufffdb")"},
        {"truncated sequence: one replacement per byte", of(std::string("\xe4\xb8")), R"("\ufffd\ufffd")"},
        {"encoded surrogate", of(std::string("\xed\xa0\x80")), R"("\ufffd\ufffd\ufffd")"},
        {"overlong slash", of(std::string("\xc0\xaf")), R"("\ufffd\ufffd")"},
        {"above U+10FFFF", of(std::string("\xf4\x90\x80\x80")), R"("\ufffd\ufffd\ufffd\ufffd")"},
    });
}

TEST(JsonWrite, Numbers) {
    // Two helpers fix the argument's type, because the shortest text that reads back exactly
    // differs between float and double. They also turn integer literals such as 100 into
    // floating-point values.
    auto d = [](double v) { return of(v); };
    auto f = [](float v) { return of(v); };
    // The plain form is used from 1e-6 up to but not including 1e21, so 1e20 is written out in
    // full while 1e21 and 1e-7 take an exponent. NaN and the infinities have no JSON form and give
    // an error, also when they sit inside a record.
    check({
        {"zero", d(0), "0"},
        {"negative zero", d(-0.0), "-0"},
        {"integral", d(100), "100"},
        {"shortest round trip", d(0.1), "0.1"},
        {"sum that is not 0.3", d(0.1 + 0.2), "0.30000000000000004"},
        {"below 1e21 stays plain", d(1e20), "100000000000000000000"},
        {"1e21 switches to the exponent form", d(1e21), "1e+21"},
        {"large exponent", d(1.5e300), "1.5e+300"},
        {"1e-6 stays plain", d(0.000001), "0.000001"},
        {"below 1e-6: exponent without a leading zero", d(1e-7), "1e-7"},
        {"negative small", d(-2.5e-10), "-2.5e-10"},
        {"float32 shortest", f(0.1f), "0.1"},
        {"float32 max", f(std::numeric_limits<float>::max()), "3.4028235e+38"},
        {"NaN refused", d(std::nan("")), "json: unsupported value: NaN", true},
        {"infinity refused", d(HUGE_VAL), "json: unsupported value: +Inf", true},
        {"inside a record too", of(Target{.Ratio = -HUGE_VAL}), "json: unsupported value: -Inf", true},
    });
}

TEST(JsonWrite, RawAndDynamic) {
    // Built directly, because JSON text has no way to spell NaN.
    json::Value nan = std::nan("");
    // Raw text loses its blanks and gains escapes, but its numbers keep their spelling, so 1e2
    // stays 1e2. A dynamic value holds the number itself and is formatted anew, so the same 1e2
    // comes out as 100. Raw text is also checked as it is written, and a fault in it is wrapped in
    // an error that names the type.
    check({
        {"raw text compacted and escaped", of(json::RawMessage{" { \"a\" : [1, 2],\n \"h\":\"<&>\xe2\x80\xa8\" } "}),
         R"({"a":[1,2],"h":"\u003c\u0026\u003e\u2028"})"},
        {"raw numbers keep their spelling", of(json::RawMessage{"[1.0, 1e2, -0]"}), "[1.0,1e2,-0]"},
        {"empty raw is null", of(json::RawMessage{}), "null"},
        {"invalid raw refused", of(json::RawMessage{"{\"a\":}"}),
         "json: error calling MarshalJSON for type json.RawMessage: invalid character '}' looking for beginning of "
         "value",
         true},
        {"dynamic object keys sorted at every level",
         of(parsed(R"({"z":1,"a":{"y":[true,null,"<"],"b":-2},"m":18446744073709551615})")),
         R"({"a":{"b":-2,"y":[true,null,"\u003c"]},"m":18446744073709551615,"z":1})"},
        {"dynamic numbers", of(parsed("[1.5, 1e2, 1E21, 0.0000001]")), "[1.5,100,1e+21,1e-7]"},
        {"dynamic empties", of(parsed(R"({"a":{},"b":[]})")), R"({"a":{},"b":[]})"},
        {"dynamic NaN refused", of(nan), "json: unsupported value: NaN", true},
    });
}

TEST(JsonWrite, EncodeEndsWithLineFeedAndWritesNothingOnError) {
    platform::io::StringWriter w;
    ASSERT_FALSE(json::encode(w, Envelope{.Error = "<x>", .Success = -1000}));
    // The line feed belongs to encode(); marshal() adds none.
    EXPECT_EQ(w.out, "{\"error\":\"\\u003cx\\u003e\",\"success\":-1000}\n");

    platform::io::StringWriter failed;
    // The first element is valid and the second is not, so output sent piece by piece would leave
    // "[1" behind.
    EXPECT_EQ(json::encode(failed, std::vector<double>{1, std::nan("")}).message(), "json: unsupported value: NaN");
    EXPECT_EQ(failed.out, "");
}

TEST(JsonWrite, DeepDynamicValueDoesNotRecurse) {
    // 5000 levels stay under the reader's limit of 10000, so parsed() accepts the text. With no
    // blanks in it, the output must equal the input byte for byte.
    std::string deep(5000, '[');
    deep += std::string(5000, ']');
    auto text = json::marshal(parsed(deep));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, deep);
}

}  // namespace
