/*
 * Decodes JSON text into records, containers and dynamic values, and checks both the result and
 * the exact error text. Most tests are tables run by check(), which decodes each body into its own
 * copy of a starting record and then writes the record back as JSON for comparison. The expected
 * text therefore depends on the writer and on the field lists in records.h as well as on the
 * reader. Type errors and syntax errors are kept apart because they leave the target in different
 * states.
 */
#include "platform/json/reader.h"

#include <gtest/gtest.h>

#include "platform/json/records.h"

namespace {

using namespace jsontest;

// Written back with every field omitted when empty, so `want` shows what was filled.
std::string show(const Target& t) {
    // A record that cannot be written yields a text that matches no expected value, so the case
    // fails with the reason visible.
    auto text = json::marshal(t);
    return text ? *text : "marshal failed: " + text.error().message();
}

// The body is decoded over the starting record, so `want` includes whatever that record held and
// the body left alone.
struct Case {
    const char* name;
    std::string body;
    std::string want;   // the record afterwards
    std::string error;  // empty: no error
};

// Holds a value in several kinds of field, so a test can tell "left alone" from "reset". The two
// items differ in both members to show which one was reused.
Target prefilled() {
    Target t;
    t.Name = "keep";
    t.Count = 5;
    t.Tags = std::vector<std::string>{"old"};
    t.Items = {{1, "keep"}, {2, "drop"}};
    t.Attrs = {{"old", 9}};
    return t;
}

// The start defaults to an empty record; pass a filled one to test merging.
void check(const std::vector<Case>& cases, const Target& start = Target{}) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy per case keeps one body's leftovers out of the next.
        Target t = start;
        platform::Error err = json::unmarshal(c.body, t);
        // Success reads as an empty message, which is why an empty `error` in a case means that no
        // error is expected.
        EXPECT_EQ(err.message(), c.error);
        EXPECT_EQ(show(t), c.want);
    }
}

// An untouched record is not "{}": the nested record is written without omitempty, and so is its
// number n.
constexpr const char* kEmpty = R"({"inner":{"n":0}})";

TEST(JsonRead, KeysAndValues) {
    // A key is matched exactly first and by case folding only after that: "id" goes to the later
    // field of that name, while "Id" matches neither exactly and goes to "ID", which is declared
    // first. Values that decode to zero, such as -0 or 1e-400, vanish from `want` because of
    // omitempty, but the optional "ptr" shows its 0.
    check({
        {"every kind",
         R"({"name":"a","count":-7,"small":127,"big":18446744073709551615,"ratio":2.5e-3,)"
         R"("single":0.1,"on":true,"tags":["x","y"],"ptr":0,"inner":{"n":3,"s":"t"},)"
         R"("items":[{"n":1}],"attrs":{"k":2},"extra":{"b":[1,"<"],"a":null},"raw":[1, 2])"
         R"(,"ID":"U","id":"l"})",
         R"({"name":"a","count":-7,"small":127,"big":18446744073709551615,"ratio":0.0025,"single":0.1,"on":true,)"
         R"("tags":["x","y"],"ptr":0,"inner":{"n":3,"s":"t"},"items":[{"n":1}],"attrs":{"k":2},)"
         R"("extra":{"a":null,"b":[1,"\u003c"]},"raw":[1,2],"ID":"U","id":"l"})",
         ""},
        {"keys in another case fill their field", R"({"NAME":"a","Count":2,"INNER":{"N":4}})",
         R"({"name":"a","count":2,"inner":{"n":4}})", ""},
        {"an exact match wins over an earlier field that only folds", R"({"id":"l"})", R"({"inner":{"n":0},"id":"l"})",
         ""},
        {"a folded key takes the first field that folds to it", R"({"Id":"u"})", R"({"inner":{"n":0},"ID":"u"})", ""},
        {"unknown keys are skipped, whatever they hold", R"({"zz":{"a":[1,{"b":"}]"}],"c":null},"name":"n"})",
         R"({"name":"n","inner":{"n":0}})", ""},
        {"the last duplicate wins", R"({"count":1,"count":2})", R"({"count":2,"inner":{"n":0}})", ""},
        {"blanks everywhere", " \n{ \"count\" :\t1 ,\r\"on\" : true } \n", R"({"count":1,"on":true,"inner":{"n":0}})",
         ""},
        {"string escapes and surrogate pairs", R"({"name":"a\u00e9\ud83d\ude00\"\\\/\n<"})",
         R"({"name":"aé😀\"\\/\n\u003c","inner":{"n":0}})", ""},
        {"an unpaired surrogate becomes U+FFFD", R"({"name":"\ud800x\udc00"})",
         "{\"name\":\"\xef\xbf\xbdx\xef\xbf\xbd\",\"inner\":{\"n\":0}}", ""},
        {"invalid UTF-8 in the body becomes U+FFFD", "{\"name\":\"a\xff\"}",
         "{\"name\":\"a\xef\xbf\xbd\",\"inner\":{\"n\":0}}", ""},
        {"a float underflows to zero", R"({"ratio":1e-400})", kEmpty, ""},
        {"integers in exponent-free form only", R"({"count":-0})", kEmpty, ""},
        {"top-level null changes nothing", "null", kEmpty, ""},
    });
}

TEST(JsonRead, NullAndMerging) {
    // null clears tags, items and attrs but leaves the string, the number and the nested record as
    // they were. In the list case, {"n":7} lands on the existing {1,"keep"}, so s survives, and
    // the second item goes because the new list has one element.
    check(
        {
            {"null leaves scalars and empties nil-able kinds",
             R"({"name":null,"count":null,"tags":null,"items":null,"attrs":null,"inner":null})",
             R"({"name":"keep","count":5,"inner":{"n":0}})", ""},
            {"a list reuses its elements and drops the rest", R"({"items":[{"n":7}]})",
             R"({"name":"keep","count":5,"tags":["old"],"inner":{"n":0},"items":[{"n":7,"s":"keep"}],)"
             R"("attrs":{"old":9}})",
             ""},
            {"a map keeps its other keys", R"({"attrs":{"new":1,"old":2}})",
             R"({"name":"keep","count":5,"tags":["old"],"inner":{"n":0},"items":[{"n":1,"s":"keep"},{"n":2,)"
             R"("s":"drop"}],"attrs":{"new":1,"old":2}})",
             ""},
        },
        prefilled());

    // Starts from an empty record, so an engaged optional can only come from the body.
    Target t;
    ASSERT_FALSE(json::unmarshal(R"({"tags":[],"raw":null})", t));
    ASSERT_TRUE(t.Tags.has_value()) << "[] is an empty list, not a missing one";
    EXPECT_TRUE(t.Tags->empty());
    // Raw text records null literally and does not treat it as absent.
    EXPECT_EQ(t.Raw.text, "null");
}

TEST(JsonRead, WrongTypes) {
    // A type error does not stop decoding: the field at fault keeps its value, later fields are
    // still filled, and the first error is the one returned. The message names the innermost
    // record and then the keys from the top, without list indexes, hence "Inner.items.n". A value
    // of the wrong kind is described as "number", while one that does not fit is quoted, as in
    // "number 128" for an int8 whose maximum is 127. A failed list element still takes its place,
    // with n at 0.
    check({
        {"string into int; the rest still decodes", R"({"count":"x","name":"after"})",
         R"({"name":"after","inner":{"n":0}})",
         "json: cannot unmarshal string into Go struct field Target.count of type int"},
        {"the first error is kept", R"({"on":1,"count":"x"})", kEmpty,
         "json: cannot unmarshal number into Go struct field Target.on of type bool"},
        {"nested field: innermost record, full key path", R"({"inner":{"n":true}})", kEmpty,
         "json: cannot unmarshal bool into Go struct field Inner.inner.n of type int"},
        {"inside a list", R"({"items":[{"n":1},{"n":[2]}]})", R"({"inner":{"n":0},"items":[{"n":1},{"n":0}]})",
         "json: cannot unmarshal array into Go struct field Inner.items.n of type int"},
        {"object into a nil list leaves it nil", R"({"tags":{}})", kEmpty,
         "json: cannot unmarshal object into Go struct field Target.tags of type []string"},
        {"fraction into int", R"({"count":1.5})", kEmpty,
         "json: cannot unmarshal number 1.5 into Go struct field Target.count of type int"},
        {"exponent into int", R"({"count":1e2})", kEmpty,
         "json: cannot unmarshal number 1e2 into Go struct field Target.count of type int"},
        {"out of range for int8", R"({"small":128})", kEmpty,
         "json: cannot unmarshal number 128 into Go struct field Target.small of type int8"},
        {"negative into unsigned", R"({"big":-1})", kEmpty,
         "json: cannot unmarshal number -1 into Go struct field Target.big of type uint64"},
        {"beyond uint64", R"({"big":18446744073709551616})", kEmpty,
         "json: cannot unmarshal number 18446744073709551616 into Go struct field Target.big of type uint64"},
        {"beyond int", R"({"count":2147483648})", kEmpty,
         "json: cannot unmarshal number 2147483648 into Go struct field Target.count of type int"},
        {"float overflow", R"({"ratio":1e400})", kEmpty,
         "json: cannot unmarshal number 1e400 into Go struct field Target.ratio of type float64"},
        {"float32 overflow", R"({"single":1e39})", kEmpty,
         "json: cannot unmarshal number 1e39 into Go struct field Target.single of type float32"},
        {"dynamic number overflow", R"({"extra":[1e400]})", R"({"inner":{"n":0},"extra":[null]})",
         "json: cannot unmarshal number 1e400 into Go struct field Target.extra of type float64"},
        {"a whole body of the wrong type", "[1]", kEmpty,
         "json: cannot unmarshal array into Go value of type jsontest.Target"},
    });
}

TEST(JsonRead, SyntaxErrorsFillNothing) {
    // Nothing is stored unless the whole body is well formed, so even a valid "name" ahead of the
    // fault is absent from `want`. Some messages need care: in 01 the 0 is already a complete
    // number, so the 1 is reported as following the pair. A literal cut off by the end of input
    // reports a blank as the offending character. A lone byte 0xC3 is shown as the character
    // U+00C3, which takes two bytes in UTF-8.
    check({
        {"empty body", "", kEmpty, "unexpected end of JSON input"},
        {"blanks only", " \n ", kEmpty, "unexpected end of JSON input"},
        {"cut short", R"({"name":"x")", kEmpty, "unexpected end of JSON input"},
        {"trailing data", R"({"name":"x"} {})", kEmpty, "invalid character '{' after top-level value"},
        {"trailing letter", R"({"name":"x"}x)", kEmpty, "invalid character 'x' after top-level value"},
        {"not a value", "x", kEmpty, "invalid character 'x' looking for beginning of value"},
        {"missing colon", R"({"name" "x"})", kEmpty, "invalid character '\"' after object key"},
        {"missing comma", R"({"name":"x" "count":1})", kEmpty, "invalid character '\"' after object key:value pair"},
        {"comma before the end", R"({"name":"x",})", kEmpty,
         "invalid character '}' looking for beginning of object key string"},
        {"bare key", "{name:1}", kEmpty, "invalid character 'n' looking for beginning of object key string"},
        {"list element", R"({"tags":["a" "b"]})", kEmpty, "invalid character '\"' after array element"},
        {"comma before ]", R"({"tags":["a",]})", kEmpty, "invalid character ']' looking for beginning of value"},
        {"control byte in a string", "{\"name\":\"a\nb\"}", kEmpty, "invalid character '\\n' in string literal"},
        {"bad escape", R"({"name":"\q"})", kEmpty, "invalid character 'q' in string escape code"},
        {"bad \\u escape", R"({"name":"\u12g4"})", kEmpty, "invalid character 'g' in \\u hexadecimal character escape"},
        {"bad literal", R"({"on":tru})", kEmpty, "invalid character '}' in literal true (expecting 'e')"},
        {"literal cut short", "nul", kEmpty, "invalid character ' ' in literal null (expecting 'l')"},
        {"minus alone", R"({"count":-})", kEmpty, "invalid character '}' in numeric literal"},
        {"nothing after the point", R"({"ratio":1.})", kEmpty,
         "invalid character '}' after decimal point in numeric literal"},
        {"empty exponent", R"({"ratio":1e+})", kEmpty, "invalid character '}' in exponent of numeric literal"},
        {"leading zero", R"({"count":01})", kEmpty, "invalid character '1' after object key:value pair"},
        {"single quote", "'", kEmpty, "invalid character '\\'' looking for beginning of value"},
        {"non-ASCII byte", "\xc3", kEmpty, "invalid character '\xc3\x83' looking for beginning of value"},
        {"C1 byte", "\x85", kEmpty, "invalid character '\\u0085' looking for beginning of value"},
        {"DEL byte", "\x7f", kEmpty, "invalid character '\\x7f' looking for beginning of value"},
        {"valid part before the fault is not kept", R"({"name":"x","count":})", kEmpty,
         "invalid character '}' looking for beginning of value"},
        {"nesting beyond 10000", std::string(10001, '['), kEmpty, "invalid character '[' exceeded max depth"},
    });
}

TEST(JsonRead, SyntaxErrorCarriesOffsetAndTypeErrorItsKind) {
    Target t;
    auto syntax = json::unmarshal("[1,x]", t);
    // Must be an ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(syntax.as<json::SyntaxError>(), nullptr);
    // The offset counts bytes up to and including the bad one: x is the fourth byte of "[1,x]".
    EXPECT_EQ(syntax.as<json::SyntaxError>()->offset(), 4);
    EXPECT_NE(json::unmarshal(R"({"count":true})", t).as<json::UnmarshalTypeError>(), nullptr);
}

TEST(JsonRead, RawKeepsTheExactBytesAndDeepDynamicValuesDecode) {
    Target t;
    ASSERT_FALSE(json::unmarshal(R"({"raw": [1.0, 2 ,{"a" : "\u003c"}] , "name":"n"})", t));
    // The copy runs from the value's first byte to its last. Inner blanks, the spelling 1.0 and
    // the escape stay as written; the blanks outside the brackets are left out.
    EXPECT_EQ(t.Raw.text, R"([1.0, 2 ,{"a" : "\u003c"}])");

    // Exactly the deepest nesting accepted; the syntax table shows that 10001 is refused.
    std::string deep = std::string(10000, '[') + std::string(10000, ']');
    json::Value v;
    ASSERT_FALSE(json::unmarshal(deep, v));
    EXPECT_TRUE(v.is_array());
}

TEST(JsonRead, TopLevelKinds) {
    std::map<std::string, std::vector<int>> m;
    ASSERT_FALSE(json::unmarshal(R"({"b":[1,2],"a":null,"c":[]})", m));
    // A null element leaves an empty list under its key, the same as [] does, because a plain
    // vector has no null state.
    EXPECT_EQ(m, (std::map<std::string, std::vector<int>>{{"a", {}}, {"b", {1, 2}}, {"c", {}}}));

    json::Value v;
    // The second "a" replaces the number with an object; the two are not merged.
    ASSERT_FALSE(json::unmarshal(R"({"a":1,"a":{"b":2}})", v));
    EXPECT_EQ(v.at("a").at("b").as_int64(), 2);

    std::optional<std::vector<int>> list;
    // With no record around the element, the message names only the type.
    EXPECT_EQ(json::unmarshal("[1,\"2\",3]", list).message(),
              "json: cannot unmarshal string into Go value of type int");
    // The element that failed stays in place as 0 and the 3 after it is still read, so positions
    // do not shift.
    EXPECT_EQ(list, (std::vector<int>{1, 0, 3}));
}

}  // namespace
