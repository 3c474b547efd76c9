/*
 * Follows a config from memory to disk. WriteTo turns it into text, which parse must read back to
 * the same values, or refuses what the format cannot carry. saveConfig is then driven with a fake
 * temporary file that fails at a chosen step, and with a real one in a fixture tree, to pin the
 * order of file operations and when the tainted mark is cleared. The last tests cover a commit
 * through a tree and the JSON forms of the option type.
 */
#include "uci/save.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/go_quote.h"
#include "support/fixture_tree.h"
#include "uci/errors.h"
#include "uci/parser.h"
#include "uci/tree.h"

namespace uci {
namespace {

config sample() {
    config c;
    c.Name = "p";
    // Add returns a reference to the stored section, so what is added through s ends up in c.
    section& s = c.Add(section{"", "t", {}});
    s.Add(option{"a", {"b"}, OptionType::TypeOption});
    s.Add(option{"c", {"d", "e"}, OptionType::TypeList});
    return c;
}

// Section n holds three options the writer reduces: one without values is left out, a plain option
// with two values writes just the first, and one with an unknown type is left out. The second half
// uses the plain sample, where writing, parsing and writing again must give identical text.
TEST(WriteToTest, ExactTextAndReadBack) {
    config c = sample();
    c.Add(section{"n", "u", {}}).Add(option{"skipped", {}, OptionType::TypeOption});
    c.Sections[1].Add(option{"only_first", {"1", "2"}, OptionType::TypeOption});
    c.Sections[1].Add(option{"odd", {"x"}, static_cast<OptionType>(7)});
    platform::io::StringWriter w;
    ASSERT_FALSE(c.WriteTo(w));
    EXPECT_EQ(w.out,
              "\nconfig t\n\toption a 'b'\n\tlist c 'd'\n\tlist c 'e'\n\nconfig u 'n'\n\toption only_first '1'\n\n");

    platform::io::StringWriter plain;
    ASSERT_FALSE(sample().WriteTo(plain));
    EXPECT_EQ(plain.out, "\nconfig t\n\toption a 'b'\n\tlist c 'd'\n\tlist c 'e'\n\n");
    auto back = parse("p", plain.out);
    ASSERT_TRUE(back);
    platform::io::StringWriter again;
    ASSERT_FALSE(back->WriteTo(again));
    EXPECT_EQ(again.out, plain.out);
}

// An apostrophe is written as '\'' between quoted runs, so it's becomes 'it'\''s'. After a
// backslash it goes into double quotes instead: x\'y is written as the runs 'x\', "'" and 'y'.
// Backslashes elsewhere stay single, and double quotes need no escape.
TEST(WriteToTest, CarriesOrRefusesAwkwardTexts) {
    struct Case {
        std::string value;
        const char* written;  // the quoted form, or null when refused
    } cases[] = {
        {"it's", R"('it'\''s')"},
        {"a\\b", R"('a\b')"},
        {"a\\\\", R"('a\\')"},
        {"x\\'y", R"('x\'"'"'y')"},
        {"", "''"},
        {"a\\", R"('a\')"},
        {"line\nfeed", nullptr},
        {"both'\"", R"('both'\''"')"},
        {"say \"hi\"", R"('say "hi"')"},
        {"''", R"(''\'''\''')"},
    };
    for (const Case& k : cases) {
        config c;
        c.Name = "p";
        c.Add(section{"s", "t", {}}).Add(option{"o", {k.value}, OptionType::TypeOption});
        platform::io::StringWriter w;
        platform::Error err = c.WriteTo(w);
        // A refusal has to come before the first byte is written, so the writer must still be
        // empty.
        if (!k.written) {
            EXPECT_TRUE(err) << k.value;
            EXPECT_EQ(w.out, "") << "nothing may be written on refusal";
            continue;
        }
        ASSERT_FALSE(err) << k.value << ": " << err.message();
        EXPECT_EQ(w.out, std::string("\nconfig t 's'\n\toption o ") + k.written + "\n\n");
        // Reading the text back shows that the expected form is not just fixed but also carries
        // the exact value.
        auto back = parse("p", w.out);
        ASSERT_TRUE(back) << back.error().message();
        EXPECT_EQ(back->Sections[0].Options[0].Values[0], k.value);
    }
    // The message gives the place as package.section.option and the value in escaped form, so the
    // line feed does not break the message itself.
    EXPECT_EQ(
        [] {
            config c;
            c.Name = "p";
            c.Add(section{"s", "t", {}}).Add(option{"o", {"a\nb"}, OptionType::TypeOption});
            platform::io::StringWriter w;
            return c.WriteTo(w).message();
        }(),
        "p.s.o: value \"a\\nb\" cannot be saved: it holds a line feed");
}

// Every value without a line feed is written in a form that reads back byte
// for byte: all short texts over the bytes that quoting and shells treat
// specially, and values that once broke the file they were stored in.
TEST(WriteToTest, EveryValueReadsBack) {
    std::vector<std::string> values = {
        "Bob's Wi-Fi", "Bob's phone", "it's \"quoted\"", "$(touch /tmp/x)", "`id`; #x", "a\\' #c",
        "x\\' option y 'z'", "\\", "'\\''", "tab\there", "\xff\xfe", "\r", "end '",
    };
    const std::string alphabet = "a'\"\\ #$\t";
    std::vector<std::string> layer = {""};
    // Each round appends each of the 8 characters to each text of the round before: 8, 64, 512 and
    // 4096 texts, 4680 in all. A fifth round would add 32768 more. The empty text is just the seed
    // and is not added here.
    for (int len = 1; len <= 4; ++len) {
        std::vector<std::string> longer;
        for (const std::string& v : layer) {
            for (char c : alphabet) longer.push_back(v + c);
        }
        values.insert(values.end(), longer.begin(), longer.end());
        layer = std::move(longer);
    }
    for (const std::string& v : values) {
        config c;
        c.Name = "p";
        section& s = c.Add(section{"s", "t", {}});
        s.Add(option{"o", {v}, OptionType::TypeOption});
        // The value is stored twice, once followed by a new line with another option and once by a
        // second list entry. A quote that closes too late would swallow what follows.
        s.Add(option{"l", {v, "after"}, OptionType::TypeList});
        platform::io::StringWriter w;
        ASSERT_FALSE(c.WriteTo(w)) << v;
        auto back = parse("p", w.out);
        ASSERT_TRUE(back) << platform::goQuote(v) << ": " << back.error().message();
        // Catches a value that breaks out of its quotes and turns into an option of its own, as
        // "x\' option y 'z'" could.
        ASSERT_EQ(back->Sections[0].Options.size(), 2u) << platform::goQuote(v);
        EXPECT_EQ(back->Sections[0].Options[0].Values, std::vector<std::string>{v}) << platform::goQuote(v);
        EXPECT_EQ(back->Sections[0].Options[1].Values, (std::vector<std::string>{v, "after"})) << platform::goQuote(v);
    }
}

// Types and option names are written without quotes, so empty ones or ones with a space are
// refused. A name starting with @ would be taken for the display name of an unnamed section when
// read back. In "it's\n" the line feed is what gets refused, not the apostrophe.
TEST(WriteToTest, RefusesNamesThatDoNotReadBack) {
    struct Case {
        section s;
        const char* message;
    } cases[] = {
        {section{"n", "", {}}, "p.n: section type \"\" cannot be saved"},
        {section{"n", "a b", {}}, "p.n: section type \"a b\" cannot be saved"},
        {section{"@t[0]", "t", {}}, "p.@t[0]: a section name cannot start with @"},
        {section{"it's\n", "t", {}},
         "p.it's\n: section name \"it's\\n\" cannot be saved: it holds a line feed"},
        {section{"n", "t", {option{"bad name", {"v"}, OptionType::TypeOption}}},
         "p.n: option name \"bad name\" cannot be saved"},
    };
    for (const Case& k : cases) {
        config c;
        c.Name = "p";
        c.Add(k.s);
        platform::io::StringWriter w;
        EXPECT_EQ(c.WriteTo(w).message(), k.message);
    }
}

// A temporary file that fails at one step and records what was done to it.
struct Log {
    // Kept apart from the file because saveConfig owns and destroys the file, while the calls are
    // compared afterwards.
    std::vector<std::string> calls;
};

class failingFile : public tmpFile {
public:
    failingFile(Log& log, std::string failAt) : log_(log), failAt_(std::move(failAt)) {}
    platform::Error write(std::string_view) override { return step("Write"); }
    platform::Error Chmod(mode_t) override { return step("Chmod"); }
    platform::Error Close() override { return step("Close"); }
    platform::Error Remove() override { return step("Remove"); }
    platform::Error Rename(const std::string&) override { return step("Rename"); }
    platform::Error Sync() override { return step("Sync"); }

private:
    // Records the call before deciding its result, so the failing step is itself part of the
    // expected list.
    platform::Error step(const std::string& op) {
        log_.calls.push_back(op);
        return op == failAt_ ? platform::Error("boom") : platform::Error();
    }
    // A reference, so the Log has to outlive the file.
    Log& log_;
    std::string failAt_;
};

// The full order is write, set permissions, sync, close, rename: the data is complete and synced
// before it takes the final name. A failure in one of the first three steps closes and removes the
// temporary file and skips the rename. With the error from Close ignored, that case counts as a
// successful save.
TEST(SaveConfigTest, EachFailingStepLeavesThePackageTainted) {
    struct Case {
        const char* failAt;
        const char* message;
        std::vector<std::string> calls;
    } cases[] = {
        {"Write", "boom", {"Write", "Close", "Remove"}},
        {"Chmod", "save: failed to set permissions: boom", {"Write", "Chmod", "Close", "Remove"}},
        {"Sync", "save: failed to sync: boom", {"Write", "Chmod", "Sync", "Close", "Remove"}},
        {"Rename", "save: failed to replace existing config: boom", {"Write", "Chmod", "Sync", "Close", "Rename"}},
        {"Close", "", {"Write", "Chmod", "Sync", "Close", "Rename"}},  // a failed close is ignored
    };
    for (const Case& k : cases) {
        Log log;
        config c = sample();
        c.tainted = true;
        std::string seenPattern;
        // Stands in for the creation of the temporary file and keeps the name pattern for the
        // check below. The folder is ignored, so /nowhere need not exist.
        auto maker = [&](const std::string&, const std::string& pattern) -> platform::Result<std::unique_ptr<tmpFile>> {
            seenPattern = pattern;
            return std::make_unique<failingFile>(log, k.failAt);
        };
        platform::Error err = saveConfig("/nowhere", c, maker);
        EXPECT_EQ(err.message(), k.message) << k.failAt;
        EXPECT_EQ(log.calls, k.calls) << k.failAt;
        // The mark goes away exactly when the save reports no error; after a failure it stays, so
        // a later commit tries again.
        EXPECT_EQ(c.tainted, std::string_view(k.message) != "") << k.failAt;
        EXPECT_EQ(seenPattern, ".*.p");
    }
}

TEST(SaveConfigTest, MakerFailureAndRealFile) {
    config c = sample();
    auto broken = [](const std::string&, const std::string&) -> platform::Result<std::unique_ptr<tmpFile>> {
        return platform::fail("no space");
    };
    EXPECT_EQ(saveConfig("/nowhere", c, broken).message(), "failed to create temp file: no space");

    testsupport::FixtureTree fx;
    // The old file has mode 0600, so the 0644 expected below shows that the mode is set by the
    // save and not taken over from the file it replaces.
    fx.write("/etc/config/p", "old\n", 0600);
    // rfind with position 0 tests for a prefix; the rest of the message depends on the fixture
    // path and the system's error text.
    EXPECT_EQ(saveConfig(fx.path("/nowhere"), c).message().rfind("failed to create temp file: open ", 0), 0u);
    ASSERT_FALSE(saveConfig(fx.path("/etc/config"), c));
    EXPECT_EQ(fx.read("/etc/config/p"), "\nconfig t\n\toption a 'b'\n\tlist c 'd'\n\tlist c 'e'\n\n");
    EXPECT_EQ(std::filesystem::status(fx.path("/etc/config/p")).permissions(), std::filesystem::perms(0644));
    size_t entries = 0;
    // Adds one per entry, since the path of a directory entry is not empty.
    for (auto& e : std::filesystem::directory_iterator(fx.path("/etc/config"))) entries += !e.path().empty();
    EXPECT_EQ(entries, 1u) << "no temporary file stays behind";
}

// The second commit has to fail in the same way. Had the first one cleared the mark, the second
// would find nothing to save and report success. The file keeps its old text because the failure
// comes before anything is written.
TEST(SaveConfigTest, TreeCommitStopsAtFirstFailureAndKeepsTaint) {
    testsupport::FixtureTree fx;
    fx.write("/etc/config/p", "config t 'a'\n");
    auto maker = [](const std::string&, const std::string&) -> platform::Result<std::unique_ptr<tmpFile>> {
        return platform::fail("disk full");
    };
    auto t = NewTree("/etc/config", maker);
    ASSERT_TRUE(t->Set("p", "a", "x", {"1"}));
    EXPECT_EQ(t->Commit().message(), "failed to create temp file: disk full");
    EXPECT_EQ(t->Commit().message(), "failed to create temp file: disk full");  // still tainted
    EXPECT_EQ(fx.read("/etc/config/p"), "config t 'a'\n");
}

// The expected texts include the JSON quotes. An unknown number is reported in hex, so 10 appears
// as 0a. When reading, an empty text and null both mean a plain option, and matching is
// case-sensitive, so "List" is an error.
TEST(OptionTypeTest, JsonForms) {
    EXPECT_EQ(MarshalJSON(OptionType::TypeOption), "\"option\"");
    EXPECT_EQ(MarshalJSON(OptionType::TypeList), "\"list\"");
    auto bad = MarshalJSON(static_cast<OptionType>(10));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "Unknown Option type !OptionType(0a)");
    for (const char* raw : {"", "null", "\"option\""}) EXPECT_EQ(UnmarshalOptionType(raw), OptionType::TypeOption);
    EXPECT_EQ(UnmarshalOptionType("\"list\""), OptionType::TypeList);
    auto unknown = UnmarshalOptionType("\"List\"");
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.error().as<ErrUnknownOptionType>(), nullptr);
    EXPECT_EQ(unknown.error().message(), "Unknown Option type \"List\"");
}

}  // namespace
}  // namespace uci
