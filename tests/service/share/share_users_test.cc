// Share users: the list, and the different name rules of creating, changing and deleting,
// each ending in the exact batch or in its refusal with nothing run.
#include "service/share/share_users.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "share_machine.h"
#include "support/background.h"

namespace {

using namespace sharetest;

// Drives the share-user calls against a test router that supplies the corvisk file and records the
// commands run. Each test builds a Router, rewrites the file if it needs other users, sets what
// commands answer, then compares the text reply() makes of the result with what the Router
// recorded. The expected indexes rest on kCorvisk holding three user sections, one of them without
// a name: bob is @user[2], and a section appended to the file is @user[3]. Commands are only
// recorded, so a batch never changes the file that a later call reads.
TEST(ShareUsers, ListLeavesOutSectionsWithoutAName) {
    Router router;
    EXPECT_EQ(reply(service::ShareUserList(kBg)),
              R"({"result":{"users":[{"password":"a-pw","userName":"alice"},{"password":"b pw","userName":"bob"}]}})");

    // With no user section left the reply must still carry an empty array, not a null or a missing
    // key.
    router.tree.write("/etc/config/corvisk", "config global\n");
    EXPECT_EQ(reply(service::ShareUserList(kBg)), R"({"result":{"users":[]}})");
}

TEST(ShareUsers, EveryOperationReloadsAndFailsWithoutThePackage) {
    Router router;
    // This first list has to succeed, since only then could a copy of the file be in memory when
    // the file goes away below.
    EXPECT_EQ(reply(service::ShareUserList(kBg)).find("error"), std::string::npos);
    std::filesystem::remove(router.tree.path("/etc/config/corvisk"));
    EXPECT_NE(reply(service::ShareUserList(kBg)).find("error: "), std::string::npos) << "a cached copy was used";
    Body body(R"({"userName":"carol","password":"pw"})");
    EXPECT_NE(reply(service::ShareUserCreate(kBg, body)).find("error: "), std::string::npos);
    // Create reads the configuration before it runs a command, so a missing package leaves no
    // half-done write behind.
    EXPECT_TRUE(router.ran().empty());
}

TEST(ShareUsers, CreateWritesTheSectionAfterTheLastUser) {
    Router router;
    router.answerTheRest();
    // The password holds the two characters a shell script could mangle, a single quote and a
    // dollar sign.
    Body body(R"({"userName":"carol","password":"it's $x"})");
    EXPECT_EQ(reply(service::ShareUserCreate(kBg, body)), "ok");
    // The new section is number 3 because the nameless section counts too; counting just the two
    // listed users would give 2 and overwrite bob. The quote in the password is written as '\''
    // (close, escaped quote, reopen), and the quoted 'EOF' keeps the shell from expanding $x. With
    // set -e a failing batch ends the script before the reload.
    EXPECT_EQ(router.ran(), Lines{"set -e\n"
                                  "uci -q batch <<-'EOF' > /dev/null\n"
                                  "add corvisk user \n"
                                  "set corvisk.@user[3]=user\n"
                                  "set corvisk.@user[3].username='carol'\n"
                                  "set corvisk.@user[3].password='it'\\''s $x'\n"
                                  "commit corvisk\n"
                                  "EOF\n"
                                  "/etc/init.d/corvisk reload\n"});
}

// One request and its outcome. The error is written without the "error: " prefix, which
// expectRefusals adds.
struct Refusal {
    const char* body;
    const char* error;  // empty: accepted
};

// Checks each row on a Router of its own. With a shared one, the batch recorded for an accepted
// row would still be there when a later refusal is checked for having run nothing.
void expectRefusals(platform::Error (*op)(const platform::Context&, platform::io::Reader&),
                    std::initializer_list<Refusal> cases) {
    for (const auto& c : cases) {
        // Names the failing row, as all rows share the same assertions.
        SCOPED_TRACE(c.body);
        Router router;
        router.answerTheRest();
        Body body(c.body);
        auto got = reply(op(kBg, body));
        // Looks at the first character, so an accepted row needs an empty string here; a null
        // pointer would be read through.
        if (*c.error) {
            EXPECT_EQ(got, std::string("error: ") + c.error);
            EXPECT_TRUE(router.ran().empty()) << "a refusal runs nothing";
        } else {
            EXPECT_EQ(got, "ok");
            EXPECT_EQ(router.batches().size(), 1u);
        }
    }
}

// For both fields 15 characters is the longest value accepted and 16 the first refused. Some rows
// also fix the order of the checks: a tab in the name gives "invalid params", so control
// characters are looked for before the name's own rules, and "users" begins with a lowercase
// letter yet is refused as a reserved name.
TEST(ShareUsers, CreateRules) {
    expectRefusals(
        service::ShareUserCreate,
        {
            {R"({"userName":"carol"})", "param missing"},
            {R"({"password":"pw"})", "param missing"},
            {R"({"userName":"carol","password":"123456789012345"})", ""},
            {R"({"userName":"carol","password":"1234567890123456"})", "the password must be less than 15 characters"},
            {R"({"userName":"abcdefghijklmno","password":"pw"})", ""},
            {R"({"userName":"abcdefghijklmnop","password":"pw"})", "the username must be less than 15 characters"},
            {R"({"userName":"root","password":"pw"})", "invalid username"},
            {R"({"userName":"users","password":"pw"})", "invalid username"},
            {R"({"userName":"everyone","password":"pw"})", "invalid username"},
            {R"({"userName":"Carol","password":"pw"})", "invalid username, should begin with lowercase letter"},
            {R"({"userName":"1carol","password":"pw"})", "invalid username, should begin with lowercase letter"},
            // "é" begins with 0xC3, an upper-case letter in Latin-1; "中" with 0xE4, a lower-case one.
            {R"({"userName":"élan","password":"pw"})", "invalid username, should begin with lowercase letter"},
            {R"({"userName":"中文","password":"pw"})", "invalid username"},
            {R"({"userName":"a.b","password":"pw"})", "invalid username"},
            {R"({"userName":"a b","password":"pw"})", "invalid username"},
            {R"({"userName":"a_b-c9","password":"pw"})", ""},
            {R"({"userName":"bob","password":"pw"})", "user already exist"},
            {R"({"userName":"carol","password":"p\nw"})", "invalid params"},
            {R"({"userName":"carol","password":"p\u0000w"})", "invalid params"},
            {R"({"userName":"carol","password":"p\rw"})", "invalid params"},
            {R"({"userName":"carol\t","password":"pw"})", "invalid params"},
            {R"({"userName":7,"password":"pw"})",
             "json: cannot unmarshal number into Go struct field ShareUserCreateRequest.userName of type "
             "string"},
        });
}

// Changing a password follows other name rules than creating: root is allowed here, while "users"
// and a leading capital are still refused.
TEST(ShareUsers, UpdateRules) {
    // Appends root as @user[3] and Cap.ital as @user[4]. Because Cap.ital does exist, its refusal
    // can only come from the name rule, which therefore runs before the lookup.
    auto withRootAndCapital = [] {
        return std::string(kCorvisk) +
               "\nconfig user\n\toption username 'root'\n\nconfig user\n\toption username 'Cap.ital'\n";
    };
    struct Case {
        const char* body;
        const char* result;  // the batch's first line, or the error
    } cases[] = {
        {R"({"userName":"root","password":"new"})", "set corvisk.@user[3].password='new'"},
        {R"({"userName":"bob","password":"new"})", "set corvisk.@user[2].password='new'"},
        {R"({"userName":"users","password":"new"})", "error: invalid username"},
        {R"({"userName":"Cap.ital","password":"new"})", "error: invalid username, should begin with lowercase letter"},
        {R"({"userName":"carol","password":"new"})", "error: user not found"},
        {R"({"userName":"bob","password":"1234567890123456"})", "error: the password must be less than 15 characters"},
        {R"({"userName":"bob"})", "error: param missing"},
        {R"({"userName":"bob","password":"a\nb"})", "error: invalid params"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Router router;
        router.tree.write("/etc/config/corvisk", withRootAndCapital());
        router.answerTheRest();
        Body body(c.body);
        auto got = reply(service::ShareUserUpdate(kBg, body));
        auto batches = router.batches();
        // One column serves both outcomes: a success is compared by its batch's first line, a
        // refusal by its error text. If a success recorded no batch, at() throws and the test
        // fails instead of reading past the end.
        EXPECT_EQ(got == "ok" ? batches.at(0).at(0) : got, c.result);
        if (got == "ok") {
            // Update sets the password alone; it neither adds a section nor writes the name again.
            EXPECT_EQ(batches[0], (Lines{c.result, "commit corvisk", "then: /etc/init.d/corvisk reload"}));
        }
    }
}

TEST(ShareUsers, UpdateAndDeleteTakeTheLastUserOfThatName) {
    Router router;
    // alice now appears twice, in kCorvisk and again as @user[3], so a search that stopped at the
    // first match would give a lower index.
    router.tree.write("/etc/config/corvisk", std::string(kCorvisk) + "\nconfig user\n\toption username 'alice'\n");
    router.answerTheRest();
    Body update(R"({"userName":"alice","password":"x"})");
    EXPECT_EQ(reply(service::ShareUserUpdate(kBg, update)), "ok");
    Body del(R"({"userName":"alice"})");
    // Delete finds @user[3] as well, because the update before it was recorded but left the file
    // as it was.
    EXPECT_EQ(reply(service::ShareUserDelete(kBg, del)), "ok");
    EXPECT_EQ(
        router.batches(),
        (std::vector<Lines>{{"set corvisk.@user[3].password='x'", "commit corvisk", "then: /etc/init.d/corvisk reload"},
                            {"del corvisk.@user[3]", "commit corvisk", "then: /etc/init.d/corvisk reload"}}));
}

// Delete has the loosest name rules: Cap.ital, which update refuses, can be removed. Reserved
// names such as everyone are still refused before the lookup, whereas nobody is not reserved and
// fails only because no section has that name.
TEST(ShareUsers, DeleteRules) {
    struct Case {
        const char* body;
        const char* result;
    } cases[] = {
        {R"({"userName":"Cap.ital"})", "del corvisk.@user[3]"},
        {R"({"userName":"bob"})", "del corvisk.@user[2]"},
        {R"({"userName":"everyone"})", "error: invalid username"},
        {R"({"userName":"nobody"})", "error: user not found"},
        {R"({})", "error: param missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        Router router;
        router.tree.write("/etc/config/corvisk",
                          std::string(kCorvisk) + "\nconfig user\n\toption username 'Cap.ital'\n");
        router.answerTheRest();
        Body body(c.body);
        auto got = reply(service::ShareUserDelete(kBg, body));
        EXPECT_EQ(got == "ok" ? router.batches().at(0).at(0) : got, c.result);
    }
}

TEST(ShareUsers, AFailedBatchIsTheError) {
    Router router;
    // Matches every command and ends it with exit status 1, which must reach the caller as the
    // error text.
    router.fake.on([](const platform::exec::Command&) { return true; }, Reply{"", "", 1});
    Body body(R"({"userName":"carol","password":"pw"})");
    EXPECT_EQ(reply(service::ShareUserCreate(kBg, body)), "error: exit status 1");
}

}  // namespace
