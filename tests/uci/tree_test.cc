/*
 * Exercises the config tree: loading packages on demand, caching them, changing them in memory and
 * writing them back with Commit. A test puts a file into a fixture directory, works through the
 * tree, then checks either the values the tree returns or the text on disk. The two can differ on
 * purpose, since the cached copy stays in use until a forced load, a Revert or a lookup of a
 * missing section. The last test goes through the free functions instead of a tree object.
 */
#include "uci/tree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "support/fixture_tree.h"
#include "uci/errors.h"

namespace uci {
namespace {

using Values = std::vector<std::string>;

// The framework builds a new fixture for each test, so no test sees packages cached by another.
class TreeTest : public ::testing::Test {
protected:
    // Changes only the file on disk; a copy the tree has already loaded stays as it was.
    void write(std::string_view pkg, std::string_view text) { fx.write("/etc/config/" + std::string(pkg), text); }

    testsupport::FixtureTree fx;
    // Declared after fx, so the fixture directory exists before the tree is made and outlives it.
    std::unique_ptr<Tree> t = NewTree("/etc/config");
};

TEST_F(TreeTest, GetLoadsAndReadsValues) {
    write("network", "config interface 'lan'\n\toption proto 'static'\n\tlist dns 'a'\n\tlist dns 'b'\n");
    EXPECT_EQ(t->Get("network", "lan", "dns"), Values({"a", "b"}));
    EXPECT_EQ(t->GetLast("network", "lan", "dns"), "b");
    // Absent option of an existing section: found and empty for Get, not found for GetLast.
    EXPECT_EQ(t->Get("network", "lan", "mtu"), Values{});
    EXPECT_EQ(t->GetLast("network", "lan", "mtu"), std::nullopt);
    EXPECT_EQ(t->Get("network", "@interface[-1]", "proto"), Values{"static"});
    // A missing section, a missing package and an index out of range all read as nullopt, unlike
    // the empty list for a missing option.
    EXPECT_EQ(t->Get("network", "wan", "proto"), std::nullopt);
    EXPECT_EQ(t->Get("missing", "lan", "proto"), std::nullopt);
    EXPECT_EQ(t->Get("network", "@interface[9]", "proto"), std::nullopt);
}

TEST_F(TreeTest, MissingSectionRereadsTheFile) {
    write("network", "config interface 'lan'\n");
    // This miss leaves the package loaded without 'wan'. The next lookup misses in the cache as
    // well, reads the changed file and finds 'dhcp'.
    ASSERT_EQ(t->Get("network", "wan", "proto"), std::nullopt);
    write("network", "config interface 'lan'\nconfig interface 'wan'\n\toption proto 'dhcp'\n");
    EXPECT_EQ(t->Get("network", "wan", "proto"), Values{"dhcp"});
    // A present section is served from the cache: the file is not read again.
    write("network", "config interface 'wan'\n\toption proto 'pppoe'\n");
    EXPECT_EQ(t->Get("network", "wan", "proto"), Values{"dhcp"});
}

TEST_F(TreeTest, GetBoolWords) {
    write("p",
          "config t 's'\n\toption a 'enabled'\n\toption b 'True'\n\toption c 'off'\n\tlist d '1'\n\tlist d 'no'\n");
    EXPECT_EQ(t->GetBool("p", "s", "a"), true);
    // Words are matched with their case: 'True' is not recognised and gives nullopt, the same
    // answer as an absent option.
    EXPECT_EQ(t->GetBool("p", "s", "b"), std::nullopt);
    EXPECT_EQ(t->GetBool("p", "s", "c"), false);
    EXPECT_EQ(t->GetBool("p", "s", "d"), false);  // the last value counts
    EXPECT_EQ(t->GetBool("p", "s", "x"), std::nullopt);
}

TEST_F(TreeTest, GetSectionsNamesUnnamedByPosition) {
    write("p", "config t 'a'\nconfig u\nconfig t\n");
    EXPECT_EQ(t->GetSections("p", "t"), Values({"a", "@t[1]"}));
    // A loaded package without such sections gives an empty list; nullopt is kept for a package
    // that is missing or cannot be parsed.
    EXPECT_EQ(t->GetSections("p", "x"), Values{});
    EXPECT_EQ(t->GetSections("none", "t"), std::nullopt);
    write("bad", "option x 'y'\n");
    EXPECT_EQ(t->GetSections("bad", "t"), std::nullopt);
}

TEST_F(TreeTest, LoadConfigWithAndWithoutForce) {
    write("p", "config t 'a'\n\toption x '1'\n");
    // An Error converts to true when it holds a failure, so ASSERT_FALSE here means the load
    // succeeded.
    ASSERT_FALSE(t->LoadConfig("p", false));
    write("p", "config t 'a'\n\toption x '2'\n");
    // Without force a loaded package is refused and the new file is ignored, so x stays '1' until
    // the forced load below brings '2'.
    platform::Error again = t->LoadConfig("p", false);
    ASSERT_NE(again.as<ErrConfigAlreadyLoaded>(), nullptr);
    EXPECT_EQ(again.message(), "p already loaded");
    EXPECT_EQ(t->Get("p", "a", "x"), Values{"1"});
    ASSERT_FALSE(t->LoadConfig("p", true));
    EXPECT_EQ(t->Get("p", "a", "x"), Values{"2"});

    // Failed loads keep the earlier copy.
    write("p", "config t 'a'\n\toption x '3");
    EXPECT_EQ(t->LoadConfig("p", true).message(), "parse error: unterminated quoted string");
    EXPECT_EQ(t->Get("p", "a", "x"), Values{"2"});
    std::filesystem::remove(fx.path("/etc/config/p"));
    platform::Error missing = t->LoadConfig("p", true);
    // The message names the real path inside the fixture directory, hence fx.path.
    EXPECT_EQ(missing.message(),
              "reading config file failed: open " + fx.path("/etc/config/p") + ": no such file or directory");
    EXPECT_EQ(t->Get("p", "a", "x"), Values{"2"});
    EXPECT_TRUE(t->LoadConfig("../etc/config/p", true));
}

TEST_F(TreeTest, WritesInMemoryAndCommits) {
    write("p", "config t 'a'\n\toption x '1'\n");
    // Set and SetType return true on success, while AddSection and Commit return an Error that is
    // false on success. The same EXPECT_FALSE therefore means a refused Set but an accepted
    // AddSection.
    EXPECT_TRUE(t->Set("p", "a", "x", {"2"}));
    EXPECT_TRUE(t->Set("p", "a", "l", {"3", "4"}));
    // Set creates neither sections nor packages; AddSection has to come first.
    EXPECT_FALSE(t->Set("p", "nope", "x", {"1"}));
    EXPECT_FALSE(t->Set("absent", "a", "x", {"1"}));
    EXPECT_FALSE(t->AddSection("p", "b", "u"));
    EXPECT_FALSE(t->AddSection("p", "b", "u"));  // same type: nothing changes
    platform::Error mismatch = t->AddSection("p", "a", "u");
    ASSERT_NE(mismatch.as<ErrSectionTypeMismatch>(), nullptr);
    EXPECT_EQ(mismatch.message(), "type mismatch for p.a, got t, want u");
    // A list can hold a single value. The kind must be remembered, or Commit would write k as an
    // option after the one-value Set that follows.
    EXPECT_TRUE(t->SetType("p", "b", "k", OptionType::TypeList, {"v"}));
    EXPECT_TRUE(t->Set("p", "b", "k", {"w"}));  // replaced; the kind stays list
    t->Del("p", "a", "x");
    // Del removes the option but not its section, so the read is found and empty.
    EXPECT_EQ(t->Get("p", "a", "x"), Values{});
    // Unsaved changes survive a read of a missing section.
    EXPECT_EQ(t->Get("p", "zzz", "x"), std::nullopt);
    EXPECT_EQ(t->Get("p", "a", "l"), Values({"3", "4"}));

    ASSERT_FALSE(t->Commit());
    // The text is built anew from memory: a blank line before each section and one at the end,
    // with one list line per value.
    EXPECT_EQ(fx.read("/etc/config/p"), "\nconfig t 'a'\n\tlist l '3'\n\tlist l '4'\n\nconfig u 'b'\n\tlist k 'w'\n\n");
    t->DelSection("p", "a");
    ASSERT_FALSE(t->Commit());
    EXPECT_EQ(fx.read("/etc/config/p"), "\nconfig u 'b'\n\tlist k 'w'\n\n");
}

TEST_F(TreeTest, AddSectionStartsAMissingPackageButNeverReplacesABrokenOne) {
    EXPECT_FALSE(t->AddSection("fresh", "main", "app"));
    write("broken", "config t 'a'\n\toption x 'unterminated\n");
    // A missing file starts an empty package, but a file that exists and cannot be parsed is an
    // error. Treating both alike would let Commit overwrite the user's broken file.
    EXPECT_EQ(t->AddSection("broken", "main", "app").message(), "parse error: unterminated quoted string");
    ASSERT_FALSE(t->Commit());
    EXPECT_EQ(fx.read("/etc/config/fresh"), "\nconfig app 'main'\n\n");
    EXPECT_EQ(fx.read("/etc/config/broken"), "config t 'a'\n\toption x 'unterminated\n");
}

TEST_F(TreeTest, CommitWithNothingChangedWritesNothing) {
    write("p", "config t 'a' # keep this comment\n");
    ASSERT_EQ(t->Get("p", "a", "x"), Values{});
    ASSERT_FALSE(t->Commit());
    // Rewriting from memory would change the layout, so an identical file shows that Commit
    // skipped it.
    EXPECT_EQ(fx.read("/etc/config/p"), "config t 'a' # keep this comment\n");
}

TEST_F(TreeTest, RevertDropsUnsavedChanges) {
    write("p", "config t 'a'\n\toption x '1'\n");
    write("q", "config t 'a'\n\toption x '1'\n");
    t->Set("p", "a", "x", {"2"});
    t->Set("q", "a", "x", {"2"});
    // Only p is dropped and read from disk again; q keeps its unsaved '2'. The empty list further
    // down drops every package.
    t->Revert({"p"});
    EXPECT_EQ(t->Get("p", "a", "x"), Values{"1"});
    EXPECT_EQ(t->Get("q", "a", "x"), Values{"2"});
    t->Revert({});
    EXPECT_EQ(t->Get("q", "a", "x"), Values{"1"});
    ASSERT_FALSE(t->Commit());
    EXPECT_EQ(fx.read("/etc/config/q"), "config t 'a'\n\toption x '1'\n");
}

// Three readers run against 50 forced reloads. They check the last section, s299, and the full
// count of 300, which a partly filled package would get wrong.
TEST_F(TreeTest, ReadersNeverSeeAHalfLoadedPackage) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "config t 's" + std::to_string(i) + "'\n\tlist v 'a'\n\tlist v 'b'\n";
    write("big", text);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop) {
                if (t->Get("big", "s299", "v") != Values({"a", "b"})) ++bad;
                auto names = t->GetSections("big", "t");
                if (!names || names->size() != 300) ++bad;
            }
        });
    }
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(t->LoadConfig("big", true));
    // Has to precede the joins, as the readers loop until they see it.
    stop = true;
    for (auto& th : readers) th.join();
    EXPECT_EQ(bad, 0);
}

TEST(DefaultTreeTest, ReadsThroughTheSystemRoot) {
    testsupport::FixtureTree fx;
    fx.write("/etc/config/uci_default_test", "config t 'a'\n\toption x '1'\nconfig t\n");
    // The free functions keep their state between calls, as the last check shows. Forcing the load
    // makes the result independent of anything loaded earlier in the process.
    ASSERT_FALSE(LoadConfig("uci_default_test", true));
    EXPECT_EQ(Get("uci_default_test", "a", "x"), Values{"1"});
    EXPECT_EQ(GetLast("uci_default_test", "a", "x"), "1");
    EXPECT_EQ(GetSections("uci_default_test", "t"), Values({"a", "@t[1]"}));
    EXPECT_TRUE(LoadConfig("uci_default_test", false).as<ErrConfigAlreadyLoaded>());
}

}  // namespace
}  // namespace uci
