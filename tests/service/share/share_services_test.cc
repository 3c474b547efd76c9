// Shares: the listing with per-user permissions, and the batches of creating, changing and
// deleting a share, line for line, or their refusals with nothing run.
#include "service/share/share_services.h"

#include <gtest/gtest.h>

#include "share_machine.h"
#include "support/background.h"

namespace {

using namespace sharetest;

// Covers the whole life of a share: listing it with user permissions, creating, changing and
// deleting it, and the requests that are refused. The listing is compared as JSON built from the
// fixture's corvisk file. Changes are compared as uci batches, where the order matters because
// later lines rely on the section an earlier one added or on lists an earlier one cleared. The
// batches are recorded and not applied, so the fixture file stays the same between calls. These
// users are the three ways to hold rights: write only, read only, and both.
const char* kThreeUsers =
    R"("users":[{"userName":"a","rw":true},{"userName":"b","ro":true},{"userName":"c","ro":true,"rw":true}])";

// A user without rights is still listed, by name alone, as in docs. The user section without a
// username is left out. Each proto entry becomes a flag of its own, so media has samba and docs
// has neither flag.
TEST(ShareServices, ListGivesEveryNamedUserAPermission) {
    Router router;
    // bob is in both lists of media: read-write only. docs has empty lists.
    EXPECT_EQ(reply(service::ShareServiceList(kBg)),
              R"({"result":{"services":[)"
              R"({"name":"media","path":"/mnt/sda1/media","samba":true,)"
              R"("users":[{"ro":true,"userName":"alice"},{"rw":true,"userName":"bob"}]},)"
              R"({"name":"docs","path":"/mnt/sda1/docs","users":[{"userName":"alice"},{"userName":"bob"}]}]}})");

    // Without user sections the list is empty but present, whereas a missing path is left out of
    // the reply.
    router.tree.write("/etc/config/corvisk", "config share\n\toption name 'x'\n\tlist proto 'webdav'\n");
    EXPECT_EQ(reply(service::ShareServiceList(kBg)),
              R"({"result":{"services":[{"name":"x","users":[],"webdav":true}]}})");
}

// The fixture has shares 0 and 1, so the section added first becomes @share[2], and all following
// lines address it by that index. User c has both flags and is written to both lists; reading this
// back would show read-write only, as for bob above. Creating a share also sets the global enabled
// option.
TEST(ShareServices, CreateListsReadOnlyThenReadWriteThenProtocols) {
    Router router;
    router.answerTheRest();
    Body body(std::string(R"({"name":"new","path":"/mnt/it's here","samba":true,"webdav":true,)") + kThreeUsers + "}");
    EXPECT_EQ(reply(service::ShareServiceCreate(kBg, body)), "ok");
    EXPECT_EQ(router.batches(), (std::vector<Lines>{{
                                    "add corvisk share ",
                                    "set corvisk.@global[0].enabled=1",
                                    "set corvisk.@share[2]=share",
                                    "set corvisk.@share[2].path='/mnt/it'\\''s here'",
                                    "set corvisk.@share[2].name='new'",
                                    "add_list corvisk.@share[2].ro='b'",
                                    "add_list corvisk.@share[2].ro='c'",
                                    "add_list corvisk.@share[2].rw='a'",
                                    "add_list corvisk.@share[2].rw='c'",
                                    "add_list corvisk.@share[2].proto=samba",
                                    "add_list corvisk.@share[2].proto=webdav",
                                    "commit corvisk",
                                    "then: /etc/init.d/corvisk reload",
                                }}));
}

// The appended section makes a second media at index 2, beside the one at index 0, and the batch
// has to address the later one. The three lists are deleted before they are filled, because
// add_list appends: without that, users and protocols taken out of the request would keep their
// access. Unlike a creation, the batch leaves the global enabled option alone.
TEST(ShareServices, UpdateReplacesTheListsOfTheLastShareOfThatName) {
    Router router;
    router.tree.write("/etc/config/corvisk", std::string(kCorvisk) + "\nconfig share\n\toption name 'media'\n");
    router.answerTheRest();
    Body body(R"({"name":"media","path":"/mnt/b","webdav":true,"users":[{"userName":"bob","ro":true}]})");
    EXPECT_EQ(reply(service::ShareServiceUpdate(kBg, body)), "ok");
    EXPECT_EQ(router.batches(), (std::vector<Lines>{{
                                    "set corvisk.@share[2]=share",
                                    "set corvisk.@share[2].path='/mnt/b'",
                                    "set corvisk.@share[2].name='media'",
                                    "del corvisk.@share[2].ro",
                                    "del corvisk.@share[2].rw",
                                    "del corvisk.@share[2].proto",
                                    "add_list corvisk.@share[2].ro='bob'",
                                    "add_list corvisk.@share[2].proto=webdav",
                                    "commit corvisk",
                                    "then: /etc/init.d/corvisk reload",
                                }}));

    Body del(R"({"name":"media"})");
    EXPECT_EQ(reply(service::ShareServiceDelete(kBg, del)), "ok");
    // The second batch of the same router. The update did not change the file, so the name still
    // leads to index 2.
    EXPECT_EQ(router.batches().at(1),
              (Lines{"del corvisk.@share[2]", "commit corvisk", "then: /etc/init.d/corvisk reload"}));
}

// Bad requests must end before any batch runs. The two long names mark the limit: fifteen letters
// are accepted, sixteen are refused. Capitals and dots are refused in names, on update too, where
// Docs is an invalid name and not an unknown share.
TEST(ShareServices, Refusals) {
    using Op = platform::Error (*)(const platform::Context&, platform::io::Reader&);
    struct Case {
        // Serves only the trace, to tell apart cases whose bodies could look alike.
        const char* what;
        // A pointer to the operation lets one table hold creation, change and deletion, as all
        // three take a context and a body and return an error.
        Op op;
        const char* body;
        const char* error;  // empty: accepted
    } cases[] = {
        {"create", service::ShareServiceCreate, R"({"path":"/mnt/x"})", "param missing"},
        {"create", service::ShareServiceCreate, R"({"name":"x"})", "param missing"},
        {"create", service::ShareServiceCreate, R"({"name":"abcdefghijklmno","path":"/p"})", ""},
        {"create", service::ShareServiceCreate, R"({"name":"abcdefghijklmnop","path":"/p"})",
         "name must be less than 15 characters"},
        {"create", service::ShareServiceCreate, R"({"name":"Media","path":"/p"})", "invalid name "},
        {"create", service::ShareServiceCreate, R"({"name":"a.b","path":"/p"})", "invalid name "},
        {"create", service::ShareServiceCreate, R"({"name":"docs","path":"/p"})", "already exist"},
        {"create", service::ShareServiceCreate, R"({"name":"x","path":"/p\n[global]"})", "invalid params"},
        {"create", service::ShareServiceCreate, R"({"name":"x","path":"/p","users":[{"userName":"a\r","ro":true}]})",
         "invalid params"},
        {"update", service::ShareServiceUpdate, R"({"name":"nope","path":"/p"})", "share not found"},
        {"update", service::ShareServiceUpdate, R"({"name":"Docs","path":"/p"})", "invalid name "},
        {"update", service::ShareServiceUpdate, R"({"name":"docs"})", "param missing"},
        {"delete", service::ShareServiceDelete, R"({"name":"nope"})", "share not found"},
        {"delete", service::ShareServiceDelete, R"({})", "param missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.body);
        Router router;
        // With every command answered by success, an accepted request can reach ok, and an error
        // has to come from the request or the saved shares.
        router.answerTheRest();
        Body body(c.body);
        auto got = reply(c.op(kBg, body));
        // Tests the first character: a case with an empty error text expects success.
        if (*c.error) {
            EXPECT_EQ(got, std::string("error: ") + c.error);
            EXPECT_TRUE(router.ran().empty());
        } else {
            EXPECT_EQ(got, "ok");
        }
    }
}

}  // namespace
