// App checks, installs and the install list, against fixture trees and a
// recording executor.
#include "service/apps/app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <future>

#include "platform/json/writer.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"

namespace {

using platform::Context;
using platform::io::StringReader;
using testsupport::Reply;

// Checks how an app's status is found, how an installation is started in the background, and how
// the installed list is built from metadata files. The fixture tree supplies the opkg folders, and
// the fake executor stands in for pgrep and the installer. Status needs a control file first and
// looks at processes only when asked; installation reports refused names but not the installer's
// own failure.
TEST(AppCheck, StatusFromControlFileAndProcesses) {
    testsupport::FixtureTree fx;
    fx.write("/usr/lib/opkg/info/app-one.control", "Package: app-one\n");
    fx.write("/usr/lib/opkg/info/g++.control", "Package: g++\n");
    testsupport::FakeExecutor exec;
    // The pattern accepts the name at the start or after a slash, with no later slash:
    // /usr/bin/app-one matches, /opt/app-one/run does not.
    exec.onArgs({"pgrep", "(^|/)app-one[^/]*$"}, Reply{.out = "123\n"});
    // A bare plus is a repetition sign in the pattern, so each one in g++ is put in brackets to be
    // taken literally.
    exec.onArgs({"pgrep", "(^|/)g[+][+][^/]*$"}, Reply{.out = "\n", .status = 0});  // only line feeds: not running
    exec.onArgs({"pgrep", "(^|/)ghost[^/]*$"}, Reply{.out = "77\n"});

    // The first two cases differ only in checkRunning, which shows that a running app reads as
    // installed unless the check is requested. The path in the last case would resolve to the
    // existing app-one.control, so "uninstalled" proves the name was refused rather than not
    // found.
    struct Case {
        const char* body;
        const char* want;
    } cases[] = {
        {R"({"name":"app-one"})", R"({"result":{"name":"app-one","status":"installed"}})"},
        {R"({"name":"app-one","checkRunning":true})", R"({"result":{"name":"app-one","status":"running"}})"},
        {R"({"name":"g++","checkRunning":true})", R"({"result":{"name":"g++","status":"stopped"}})"},
        // A running process without a control file is not an installed app.
        {R"({"name":"ghost","checkRunning":true})", R"({"result":{"name":"ghost","status":"uninstalled"}})"},
        // Not a package name: it could leave the info folder, so it is never looked up.
        {R"({"name":"../info/app-one","checkRunning":true})",
         R"({"result":{"name":"../info/app-one","status":"uninstalled"}})"},
    };
    for (const auto& c : cases) {
        StringReader body(c.body);
        auto got = service::AppCheck(Context::background(), body);
        ASSERT_TRUE(got) << c.body;
        EXPECT_EQ(*platform::json::marshal(*got), c.want) << c.body;
    }
    // A name that is a number fails to decode, which is an error and not an "uninstalled" status.
    StringReader bad(R"({"name":1})");
    EXPECT_FALSE(service::AppCheck(Context::background(), bad));
}

TEST(AppInstall, AnswersAtOnceWhateverTheInstallerDoes) {
    testsupport::FakeExecutor exec;
    // Holds the fake installer open until the test sets it, so the test can look at the moment
    // between the answer and the end of the installation.
    std::promise<void> installed;
    exec.onArgs({"orvane-opkg", "install", "app-one"},
                Reply{.err = "Collected errors", .status = 255, .until = installed.get_future().share()});
    {
        service::AppInstaller installer;
        StringReader body(R"({"name":"app-one"})");
        EXPECT_FALSE(service::AppInstall(installer, body));
        EXPECT_EQ(installer.running(), 1u) << "answered only once the installation ended";
        // Must come before the block ends: the installer waits for its work there and would
        // otherwise never return.
        installed.set_value();
    }  // the owner waits for the installation
    // Read after the block, when the background work is over, so the list of calls can no longer
    // change.
    ASSERT_EQ(exec.calls().size(), 1u);
    EXPECT_TRUE(exec.calls()[0].mergeOutput);

    service::AppInstaller installer;
    struct Case {
        const char* body;
        const char* error;
    } refused[] = {
        {R"({})", "missing param"},
        {R"({"name":"-x"})", "invalid param"},  // would read as an option
        {R"({"name":"a b"})", "invalid param"},
    };
    // An absent name and an unusable one give different messages, and both are refused before any
    // work starts, as the count of 0 below confirms.
    for (const auto& c : refused) {
        StringReader body(c.body);
        EXPECT_EQ(service::AppInstall(installer, body).message(), c.error) << c.body;
    }
    EXPECT_EQ(installer.running(), 0u);
}

TEST(AppInstalledList, ReadsMetadataWithFileTimes) {
    testsupport::FixtureTree fx;
    // Written before a.json and with a time of its own, to show that the list is sorted and that
    // the file's time replaces the 5.
    fx.write("/usr/lib/opkg/meta/b.json", R"({"name":"b","time":5,"release":2,"tags":["x"]})");
    fx.write("/usr/lib/opkg/meta/a.json", R"({"name":"a","title_en":"A"})");
    // This file and the next two must be skipped without spoiling the list: broken JSON, an array
    // instead of an object, and a name without the .json ending.
    fx.write("/usr/lib/opkg/meta/broken.json", R"({"name":)");
    fx.write("/usr/lib/opkg/meta/list.json", R"([1,2])");
    fx.write("/usr/lib/opkg/meta/notes.txt", R"({"name":"n"})");
    for (const char* f : {"a.json", "b.json"}) {
        // Fixes the modification time, which would otherwise be the moment of the test run and
        // could not be compared.
        utimbuf t{1700000000, 1700000000};
        ASSERT_EQ(::utime(fx.path(std::string("/usr/lib/opkg/meta/") + f).c_str(), &t), 0);
    }
    EXPECT_EQ(*platform::json::marshal(service::AppInstalledList()),
              R"([{"arch":null,"depends":null,"name":"a","tags":null,"time":1700000000,"title_en":"A"},)"
              R"({"arch":null,"depends":null,"name":"b","release":2,"tags":["x"],"time":1700000000}])");
    // A trailing slash names the same folder.
    auto again = service::readApplistFromPath("/usr/lib/opkg/meta/");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->size(), 2u);
}

TEST(AppInstalledList, MissingFolderIsEmptyList) {
    testsupport::FixtureTree fx;
    EXPECT_FALSE(service::readApplistFromPath("/usr/lib/opkg/meta"));
    // The reader reports the missing folder as a failure, but the list turns it into an empty
    // array, not null.
    EXPECT_EQ(*platform::json::marshal(service::AppInstalledList()), "[]");
}

}  // namespace
