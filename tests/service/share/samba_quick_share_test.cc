// The one-step Samba share: its scripts in order, the refusals that run nothing, the
// template edit, and what a failing step leaves.
#include "service/share/samba_quick_share.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "service/share/samba_template.h"
#include "share_machine.h"
#include "support/background.h"

namespace {

using namespace sharetest;

const char* kUserFailed = "添加samba用户失败，请修改用户名再试，注意不能包含大写字母，并且第一位不是数字";
// Accounts that exist before the share is made. The refusal test tries root and daemon from this
// list; kim is missing, so that name is free for a new user.
const std::string kPasswd =
    "root:x:0:0:root:/root:/bin/ash\ndaemon:*:1:1:daemon:/var:/bin/false\nftp:*:55:55:ftp:/home/ftp:/bin/false\n";
const char* kTemplate = "[global]\n\tnetbios name = |NAME|\n\tinvalid users = root\n\tworkgroup = |WORKGROUP|\n";

// Adds to Router the files a creation reads. Router's own constructor has already written a samba4
// package with one share, music, which is why a new share gets index 1 in the expected scripts.
struct QuickShare : Router {
    // `dump`: the network status's question is answered.
    explicit QuickShare(bool dump = true) {
        tree.write("/etc/passwd", kPasswd);
        tree.write(service::kSambaTemplate, kTemplate, 0640);
        // Without this answer the network question falls to a rule the test registers later, which
        // is how the last test makes it fail.
        if (dump) answerDump("192.168.8.1");
    }

    std::string create(const std::string& body) {
        Body b(body);
        return reply(service::NasServiceSambaCreate(kBg, b));
    }
};

// The scripts of a full run, in order. Each value is one single-quoted word, and a quote inside it
// becomes '\'', so it's is written 'it'\''s'. The password goes to printf as an argument of
// '%s\n', not as the format, so its own %s stays text; it is sent twice because smbpasswd -s reads
// the new password and its repetition from standard input. The second script has no set -e, so a
// failing useradd does not keep smbpasswd from running.
const Lines kShareScripts = {
    "set -e\nuci commit samba4\n/etc/init.d/samba4 restart",
    "useradd 'kim' -g users -s /sbin/nologin -d /dev/null\n"
    "printf '%s\\n' 'it'\\''s $(x) %s \\' 'it'\\''s $(x) %s \\' | smbpasswd -a -s 'kim'",
    "set -e\n"
    "uci add samba4 sambashare\n"
    "uci set samba4.@samba[0].enabled=1\n"
    "uci set samba4.@samba[0].macos=1\n"
    "uci set 'samba4.@sambashare[1].name=my files'\n"
    "uci set 'samba4.@sambashare[1].path=/mnt/sda1/it'\\''s'\n"
    "uci set 'samba4.@sambashare[1].read_only=no'\n"
    "uci set 'samba4.@sambashare[1].users=kim'\n"
    "uci set 'samba4.@sambashare[1].create_mask=0777'\n"
    "uci set 'samba4.@sambashare[1].force_root=1'\n"
    "uci commit samba4\n"
    "/etc/init.d/samba4 restart",
    "ubus -S call network.interface dump",
};

// The JSON escape leaves one backslash at the end of the password, the same one the second script
// shows before its closing quote. The space in the share name stays as it is in the address.
TEST(SambaQuickShare, ScriptsInOrderAndTheShareAddress) {
    QuickShare router;
    router.answerTheRest();
    EXPECT_EQ(router.create(R"({"shareName":"my files","rootPath":"/mnt/sda1/it's","username":"kim",)"
                            R"("password":"it's $(x) %s \\"})"),
              R"({"result":{"sambaUrl":"smb://192.168.8.1/my files"}})");
    EXPECT_EQ(router.ran(), kShareScripts);
}

// Looks at the third script, where the legacy line has to come after the share's options and
// before the commit; set later, it would miss that commit. The full script above, made without the
// flag, has no such line.
TEST(SambaQuickShare, LegacyProtocolsOnlyWhenAsked) {
    QuickShare router;
    router.answerTheRest();
    router.create(R"({"shareName":"s","rootPath":"/p","username":"kim","password":"pw","allowLegacy":true})");
    EXPECT_NE(router.ran().at(2).find("uci set 'samba4.@sambashare[1].force_root=1'\n"
                                      "uci set samba4.@samba[0].allow_legacy_protocols=1\n"
                                      "uci commit samba4\n"),
              std::string::npos)
        << router.ran().at(2);
}

// Bad input has to be caught before the first command, since the first script already commits and
// restarts Samba. The cases cover a taken share name, missing or empty fields, line breaks in
// values, user names that exist or break the naming rules, and share names with a special meaning
// in smb.conf. The long user name has 26 + 7 = 33 characters.
TEST(SambaQuickShare, RefusalsRunNothing) {
    // Closes the JSON object that most cases open. Cases with their own path or password write the
    // whole body instead.
    const std::string rest = R"(,"rootPath":"/p","password":"pw"})";
    struct Case {
        std::string body;
        std::string error;
    } cases[] = {
        {R"({"shareName":"music","username":"kim")" + rest, "已存在同名samba共享"},
        {R"({"shareName":"s","username":"kim","rootPath":"/p"})", "param missing"},
        {R"({"shareName":"","username":"kim")" + rest, "param missing"},
        {R"({"shareName":"s\n[homes]","username":"kim")" + rest, "invalid params"},
        {R"({"shareName":"s","username":"kim","rootPath":"/p\r","password":"pw"})", "invalid params"},
        {R"({"shareName":"s","username":"kim","rootPath":"/p","password":"pw\n"})", "invalid params"},
        {R"({"shareName":"s","username":"root")" + rest, kUserFailed},
        {R"({"shareName":"s","username":"daemon")" + rest, kUserFailed},
        {R"({"shareName":"s","username":"Kim")" + rest, kUserFailed},
        {R"({"shareName":"s","username":"1kim")" + rest, kUserFailed},
        {R"({"shareName":"s","username":"-o")" + rest, kUserFailed},
        {R"({"shareName":"s","username":"k.m")" + rest, kUserFailed},
        {R"({"shareName":"s","username":"abcdefghijklmnopqrstuvwxyz0123456")" + rest, kUserFailed},
        // Names smb.conf cannot hold as a share of their own.
        {R"({"shareName":"global","username":"kim")" + rest, "invalid params"},
        {R"({"shareName":"Homes","username":"kim")" + rest, "invalid params"},
        {R"({"shareName":"PRINTERS","username":"kim")" + rest, "invalid params"},
        {R"({"shareName":"x]","username":"kim")" + rest, "invalid params"},
        {R"({"shareName":"[x","username":"kim")" + rest, "invalid params"},
        {R"({"shareName":" lead","username":"kim")" + rest, "invalid params"},
        {R"({"shareName":"trail ","username":"kim")" + rest, "invalid params"},
        // The same name is told first, whatever else is wrong.
        {R"({"shareName":"music","username":"root")" + rest, "已存在同名samba共享"},
        {R"({"shareName":"music","username":"kim","rootPath":"/p","password":"pw\n"})", "已存在同名samba共享"},
        {R"({"shareName":"music","username":"Kim")" + rest, "已存在同名samba共享"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        QuickShare router;
        // Every command would succeed, so an error can only come from the checks, and a command
        // run too early would show up in ran().
        router.answerTheRest();
        EXPECT_EQ(router.create(c.body), "error: " + c.error);
        EXPECT_TRUE(router.ran().empty()) << router.ran().front();
    }
    // The other side of the refusals: a long name starting with an underscore is accepted and gets
    // as far as an address.
    QuickShare router;
    router.answerTheRest();
    EXPECT_NE(router.create(R"({"shareName":"s","username":"_abcdefghijklmnopqrstuvwxyz0123")" + rest).find("smb://"),
              std::string::npos)
        << "32 characters are a login name";
}

// The user an earlier quick share made may get another share, its Samba password set again;
// any other existing account stays refused.
TEST(SambaQuickShare, AUserOfAnEarlierShareGetsAnother) {
    // The entry carries what the useradd options ask for: group number 100, which /etc/group calls
    // users, the home /dev/null and the shell /sbin/nologin. The refused cases below change one
    // condition at a time.
    const std::string kim = "kim:x:1000:100::/dev/null:/sbin/nologin\n";
    const std::string samba = "kim:1000:XXXX:0123456789ABCDEF:[U          ]:LCT-00000000:\n";
    struct Case {
        const char* name;
        std::string passwd, group, smbpasswd;
        bool accepted;
    } cases[] = {
        {"made by a quick share", kim, "users:x:100:\n", samba, true},
        {"another shell", "kim:x:1000:100::/dev/null:/bin/ash\n", "users:x:100:\n", samba, false},
        {"another group", "kim:x:1000:55::/dev/null:/sbin/nologin\n", "users:x:100:\nftp:x:55:\n", samba, false},
        {"no Samba account", kim, "users:x:100:\n", "lee:1001:XXXX:0123456789ABCDEF:[U          ]:LCT-0:\n", false},
        {"no Samba file", kim, "users:x:100:\n", "", false},
        {"no group file", kim, "", samba, false},
        {"root's number", "kim:x:0:100::/dev/null:/sbin/nologin\n", "users:x:100:\n", samba, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuickShare router;
        router.tree.write("/etc/passwd", kPasswd + c.passwd);
        // An empty text stands for a file that is not written. Without /etc/group the number 100
        // cannot be matched to users, and without smbpasswd there is no Samba account to find;
        // both end in a refusal.
        if (!c.group.empty()) router.tree.write("/etc/group", c.group);
        if (!c.smbpasswd.empty()) router.tree.write("/etc/samba/smbpasswd", c.smbpasswd);
        router.answerTheRest();
        std::string got = router.create(R"({"shareName":"more","rootPath":"/p","username":"kim","password":"pw"})");
        if (c.accepted) {
            EXPECT_EQ(got, R"({"result":{"sambaUrl":"smb://192.168.8.1/more"}})");
            // Stops the test before ran()[1] is read if fewer than two commands ran.
            ASSERT_GT(router.ran().size(), 1u);
            // An accepted user gets the same script as a new one. On a real system useradd fails
            // for an account that exists, but the script goes on and its status is that of the
            // pipeline with smbpasswd, so the password is still set.
            EXPECT_EQ(router.ran()[1],
                      "useradd 'kim' -g users -s /sbin/nologin -d /dev/null\n"
                      "printf '%s\\n' 'pw' 'pw' | smbpasswd -a -s 'kim'");
        } else {
            EXPECT_EQ(got, std::string("error: ") + kUserFailed);
            EXPECT_TRUE(router.ran().empty());
        }
    }
}

// The edit puts a # in front of the line at each creation, also when one is there already: the
// first gives #, the second ##. The other lines and their order stay the same.
TEST(SambaQuickShare, TheTemplateLosesInvalidUsersOnEveryCreation) {
    QuickShare router;
    router.answerTheRest();
    router.create(R"({"shareName":"a","rootPath":"/p","username":"kim","password":"pw"})");
    EXPECT_EQ(router.tree.read(service::kSambaTemplate),
              "[global]\n\tnetbios name = |NAME|\n#\tinvalid users = root\n\tworkgroup = |WORKGROUP|\n");
    router.create(R"({"shareName":"b","rootPath":"/p","username":"lee","password":"pw"})");
    EXPECT_EQ(router.tree.read(service::kSambaTemplate),
              "[global]\n\tnetbios name = |NAME|\n##\tinvalid users = root\n\tworkgroup = |WORKGROUP|\n");
    struct stat st {};
    // The assertion ends the test if the file cannot be examined, so the mode is not compared from
    // an unfilled structure. 0640 is the mode the constructor gave the template.
    ASSERT_EQ(::stat(router.tree.path(service::kSambaTemplate).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "the template keeps its mode";
}

TEST(SambaQuickShare, WithoutATemplateTheShareIsStillMade) {
    QuickShare router;
    // Has to come after construction, because the constructor writes the template. Its absence is
    // no error, and the creation must not make a new file in its place.
    std::filesystem::remove(router.tree.path(service::kSambaTemplate));
    router.answerTheRest();
    EXPECT_EQ(router.create(R"({"shareName":"a","rootPath":"/p","username":"kim","password":"pw"})"),
              R"({"result":{"sambaUrl":"smb://192.168.8.1/a"}})");
    EXPECT_FALSE(std::filesystem::exists(router.tree.path(service::kSambaTemplate)));
}

// Shows which text the caller gets for each step: the plain exit status for the two uci scripts,
// and messages of their own for the user and the network steps. The count includes the failing
// step, so 3 means the network was not asked. A failed network question is still an error,
// although the share's options were committed by then.
TEST(SambaQuickShare, AFailingStepEndsIt) {
    struct Case {
        const char* failing;  // a text of the script that fails with status 1
        const char* error;
        size_t ran;
    } cases[] = {
        {"/etc/init.d/samba4 restart", "exit status 1", 1},
        {"smbpasswd", kUserFailed, 2},
        {"uci add samba4 sambashare", "exit status 1", 3},
        {"network.interface", "获取当前联网接口失败", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        std::string failing = c.failing;
        QuickShare router(failing != "network.interface");
        // The first script holds the restart too: only a script that starts with it fails there.
        router.fake.on(
            [failing](const platform::exec::Command& cmd) {
                // Covers both kinds of command: a script is matched by its text, and the plain
                // ubus call by its fourth word, network.interface, at argv[3].
                std::string text = testsupport::scriptOf(cmd) + (cmd.argv.size() > 3 ? cmd.argv[3] : "");
                return failing == "/etc/init.d/samba4 restart"
                           ? text.starts_with("set -e\nuci commit samba4\n" + failing)
                           : text.find(failing) != std::string::npos;
            },
            Reply{"", "", 1});
        router.answerTheRest();
        EXPECT_EQ(router.create(R"({"shareName":"a","rootPath":"/p","username":"kim","password":"pw"})"),
                  std::string("error: ") + c.error);
        EXPECT_EQ(router.ran().size(), c.ran);
    }
}

}  // namespace
