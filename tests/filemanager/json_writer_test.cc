/*
 * Pins the exact bytes of the JSON helpers, from single escaped strings through objects and string
 * lists to file records, by comparing whole output texts, so that a change in escaping, key order
 * or omitted fields shows up.
 */
#include "filemanager/json_writer.h"

#include <gtest/gtest.h>

#include "filemanager/file_info.h"

namespace filemanager {
namespace {

TEST(JsonWriter, EscapesAsTheEncoderDoes) {
    const std::pair<std::string, std::string> cases[] = {
        {"plain", R"("plain")"},
        {"q\"b\\s/", R"("q\"b\\s/")"},
        {"<a href='x'>&</a>", R"("\u003ca href='x'\u003e\u0026\u003c/a\u003e")"},
        {"\n\r\t\b\f\x01\x1f\x7f", "\"\\n\\r\\t\\u0008\\u000c\\u0001\\u001f\x7f\""},
        {"\u2028\u2029", R"("\u2028\u2029")"},
        {"中文 é \U0001F600", "\"中文 é \U0001F600\""},
        {"\xff", R"("\ufffd")"},
        {"a\xe4\xb8z", R"("a\ufffd\ufffdz")"},                  // a cut sequence: one per byte
        {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},            // an encoded surrogate
        {"\xc0\xaf", R"("\ufffd\ufffd")"},                      // an overlong slash
        {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // beyond U+10FFFF
        {std::string("nul\0byte", 8), R"("nul\u0000byte")"},
    };
    for (const auto& [in, want] : cases) {
        std::string out;
        appendJsonString(out, in);
        EXPECT_EQ(out, want) << in;
    }
}

TEST(JsonWriter, ObjectsKeepKeyOrder) {
    std::string out = "[";
    // close ends only its own object; the brackets and the comma around it are the caller's to
    // add.
    JsonObject(out).integer("size", -3).boolean("success", true).close();
    out += ',';
    JsonObject(out).raw("failed", jsonStringList({})).text("e", "<").close();
    EXPECT_EQ(out, R"([{"size":-3,"success":true},{"failed":[],"e":"\u003c"})");
    EXPECT_EQ(jsonStringList({"a\"", "<"}), R"(["a\"","\u003c"])");
}

TEST(FileInfoJson, FieldOrderAndOmittedTexts) {
    FileInfo full{"l", 4, 1700000000, true, true, "../d", "lrwxrwxrwx", "root", "staff"};
    std::string out;
    appendFileInfoJson(out, full);
    EXPECT_EQ(out, R"({"name":"l","size":4,"modtime":1700000000,"isdir":true,"issymlink":true,)"
                   R"("linktarget":"../d","mode":"lrwxrwxrwx","owner":"root","group":"staff"})");
    // Empty texts drop their keys, but zero numbers and false stay.
    EXPECT_EQ(fileListJson({FileInfo{"f"}}), R"([{"name":"f","size":0,"modtime":0,"isdir":false,"issymlink":false}])");
    // An empty file list is null, while the empty string list above is [].
    EXPECT_EQ(fileListJson({}), "null");
}

}  // namespace
}  // namespace filemanager
