// The console against a scripted terminal: each question and answer lands in one transcript
// with what the console printed, so a whole conversation is compared at once. Commands go to
// the recording executor, router files come from a fixture tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "console/console_menu.h"
#include "console/interface_listing.h"
#include "console/lan_prompts.h"
#include "console/system_actions.h"
#include "support/fake_executor.h"
#include "support/fixture_tree.h"

namespace {

using testsupport::FakeExecutor;
using testsupport::FixtureTree;
using testsupport::Reply;

// Answers from a script: for a menu the item to take, for a prompt the entries typed one after
// the other until one is accepted; "^C" interrupts either.
class ScriptedTerminal : public platform::term::Terminal {
public:
    explicit ScriptedTerminal(std::deque<std::string> answers) : answers_(std::move(answers)) {}

    platform::Result<std::string> select(std::string_view label, const std::vector<std::string>& items) override {
        out_ << "[" << label << ":";
        for (const auto& item : items) out_ << " " << item << ";";
        std::string answer = next();
        out_ << " -> " << answer << "]\n";
        if (answer == "^C") return platform::fail(answer);
        // An answer the menu does not offer fails the test but is still returned, so the
        // conversation goes on and the transcript shows where script and console parted.
        EXPECT_NE(std::find(items.begin(), items.end(), answer), items.end()) << answer;
        return answer;
    }
    platform::Result<std::string> prompt(std::string_view label, const platform::term::Validate& validate) override {
        for (;;) {
            std::string answer = next();
            out_ << "[" << label << ": " << answer;
            if (answer == "^C") {
                out_ << "]\n";
                return platform::fail(answer);
            }
            platform::Error refusal = validate(answer);
            out_ << (refusal ? " >> " + refusal.message() : std::string()) << "]\n";
            if (!refusal) return answer;
        }
    }
    std::ostream& out() override { return out_; }

    std::string transcript() const { return out_.str(); }
    bool done() const { return answers_.empty(); }

private:
    std::string next() {
        if (answers_.empty()) {
            // A script that runs dry is a failure, and "^C" then stands for the answer: any other
            // text could be refused by a validator, and prompt() would ask for ever.
            ADD_FAILURE() << "the console asked more than the script answers";
            return "^C";
        }
        std::string a = answers_.front();
        answers_.pop_front();
        return a;
    }

    std::deque<std::string> answers_;
    std::ostringstream out_;
};

const char* kWithWan =
    "config interface 'lan'\n\toption proto 'static'\n\toption ipaddr '192.168.100.1'\n"
    "config interface 'wan'\n\toption proto 'dhcp'\n";
// The wan section exists but has no proto, only a device. The tests using it expect the menu
// without entry 2, so the section alone is not enough to offer WAN access.
const char* kWithoutWan =
    "config interface 'lan'\n\toption proto 'static'\n\toption ipaddr '192.168.100.1'\n"
    "config interface 'wan'\n\toption device 'eth0'\n";

// A menu line as select() writes it, cut off after "-> " so that a test can append the item
// chosen, or "^C", and the closing bracket.
const std::string kMenu =
    "[Console: 0\u3001Show Interfaces; 1\u3001Change LAN IP; 2\u3001Allow WAN Access; 4\u3001Reset; "
    "q\u3001QUIT; -> ";
const std::string kMenuNoWan = "[Console: 0\u3001Show Interfaces; 1\u3001Change LAN IP; 4\u3001Reset; q\u3001QUIT; -> ";

// mainPrompt() is given only the terminal, so a test has to fill the tree and script the executor
// before calling run().
struct Console : testing::Test {
    FixtureTree tree;
    FakeExecutor exec;

    // With the failure in next() this ties the script to the exact length of the conversation: too
    // few answers fail there, answers left over fail here.
    console::ConsoleEnd run(ScriptedTerminal& term) {
        auto end = console::mainPrompt(term);
        EXPECT_TRUE(term.done()) << "the console ended before the script";
        return end;
    }
};

TEST(ConsoleMenu, LabelsOfferedAndTheirEntries) {
    EXPECT_EQ(console::shownLabels(false), (std::vector<std::string>{"0\u3001Show Interfaces", "1\u3001Change LAN IP",
                                                                     "4\u3001Reset", "q\u3001QUIT"}));
    EXPECT_EQ(console::shownLabels(true).size(), 5u);
    EXPECT_EQ(console::shownLabels(true)[2], "2\u3001Allow WAN Access");
    // The number is the one in front of the label, except for QUIT, whose "q" stands for 255.
    for (const auto& [label, number] : std::vector<std::pair<std::string, int>>{
             {"0\u3001Show Interfaces", 0}, {"2\u3001Allow WAN Access", 2}, {"q\u3001QUIT", 255}})
        EXPECT_EQ(console::entryNumber(label).value(), number) << label;
    auto missing = console::entryNumber("3\u3001Nothing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "item not found");
}

TEST(ConsoleMenu, Validators) {
    for (const auto& [entry, ip, mask] :
         std::vector<std::tuple<std::string, bool, bool>>{{"192.168.1.1", true, false},
                                                          {"255.255.255.0", true, true},
                                                          {"0.0.0.0", true, true},
                                                          {"255.255.255.255", true, true},
                                                          {"255.0.255.0", true, false},
                                                          {"300.1.1.1", false, false},
                                                          {"::ffff:10.0.0.1", true, false},
                                                          {"2001:db8::1", false, false},
                                                          {"", false, false},
                                                          {" 10.0.0.1", false, false}}) {
        EXPECT_EQ(!console::validateIp(entry), ip) << entry;
        EXPECT_EQ(!console::validateMask(entry), mask) << entry;
    }
    EXPECT_EQ(console::validateIp("x").message(), "IP Invalid");
    EXPECT_EQ(console::validateMask("x").message(), "MASK Invalid");
}

// An interruption at the main menu ends with status 255, where choosing QUIT ends with 0.
TEST_F(Console, InterruptedMainMenuEndsTheProcessQuietly) {
    tree.write("/etc/config/network", kWithoutWan);
    ScriptedTerminal term({"^C"});
    auto end = run(term);
    EXPECT_EQ(end.exitStatus, 255);
    EXPECT_FALSE(end.err);
    EXPECT_EQ(term.transcript(), kMenuNoWan + "^C]\n");
}

TEST_F(Console, LanAddressPromptsThenBackToTheMenu) {
    tree.write("/etc/config/network", kWithWan);
    // The accepted change runs its commands; every one of them succeeds here.
    exec.on([](const platform::exec::Command&) { return true; }, Reply{});
    ScriptedTerminal term({"1\u3001Change LAN IP", "300.1.1.1", "192.168.9.1", "255.0.255.0", "255.255.255.0",
                           "1\u3001Change LAN IP", "0.0.0.0", "0.0.0.0",  // taken by the prompts, refused by the change
                           "1\u3001Change LAN IP", "10.0.0.1", "^C",      // an interrupted prompt changes nothing
                           "q\u3001QUIT"});
    auto end = run(term);
    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_FALSE(end.err);
    EXPECT_EQ(term.transcript(), kMenu +
                                     "1\u3001Change LAN IP]\n"
                                     "[IP: 300.1.1.1 >> IP Invalid]\n"
                                     "[IP: 192.168.9.1]\n"
                                     "[MASK(eg. 255.255.255.0): 255.0.255.0 >> MASK Invalid]\n"
                                     "[MASK(eg. 255.255.255.0): 255.255.255.0]\n"
                                     "OK ip= 192.168.9.1 mask= 255.255.255.0\n" +
                                     kMenu +
                                     "1\u3001Change LAN IP]\n[IP: 0.0.0.0]\n[MASK(eg. 255.255.255.0): 0.0.0.0]\n"
                                     "FAILED ip= 0.0.0.0 mask= 0.0.0.0\n" +
                                     kMenu + "1\u3001Change LAN IP]\n[IP: 10.0.0.1]\n[MASK(eg. 255.255.255.0): ^C]\n" +
                                     kMenu + "q\u3001QUIT]\n");
    // Only the first change reached the system.
    bool any = false;
    for (const auto& script : exec.scripts()) any = any || script.find("0.0.0.0") != std::string::npos;
    EXPECT_FALSE(any);
    // Without this the check above would also pass if no command had run at all.
    EXPECT_FALSE(exec.calls().empty());
}

TEST_F(Console, WanAccessRunsItsScriptOnlyWhenConfirmed) {
    tree.write("/etc/config/network", kWithWan);
    // The text is compared byte for byte, tabs included. The grep finds a line such as
    // firewall.@zone[1].name='wan', and `head -c -12` cuts the last twelve bytes, .name='wan'
    // being eleven and the newline one, which leaves firewall.@zone[1] to put .input behind. The
    // firewall is changed and reloaded only when that input is not ACCEPT yet.
    const std::string script =
        "/etc/init.d/wan_drop stop >/dev/null 2>&1\n"
        "/etc/init.d/wan_drop disable >/dev/null 2>&1\n"
        "WAN_ZONE=`uci show firewall | grep -E '^firewall\\.@zone\\[[0-9]+\\]\\.name=' | grep wan "
        "| head -n1 | head -c -12`\n"
        "if [ \"`uci get ${WAN_ZONE}.input`\" != \"ACCEPT\" ]; then\n"
        "\tuci -q batch <<-EOF >/dev/null\n"
        "\t\tset ${WAN_ZONE}.input=ACCEPT\n"
        "\t\tcommit firewall\n"
        "EOF\n"
        "\t/etc/init.d/firewall reload >/dev/null\n"
        "fi\n";
    // A failing script still says OK.
    exec.onScript(script, Reply{.status = 1});
    const std::string question =
        "[Allow access this device from WAN port, may cause security risks: OK, Continue; NO; -> ";
    ScriptedTerminal term({"2\u3001Allow WAN Access", "NO", "2\u3001Allow WAN Access", "^C", "2\u3001Allow WAN Access",
                           "OK, Continue", "q\u3001QUIT"});
    auto end = run(term);
    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_EQ(term.transcript(), kMenu + "2\u3001Allow WAN Access]\n" + question + "NO]\n" + kMenu +
                                     "2\u3001Allow WAN Access]\n" + question + "^C]\n" + kMenu +
                                     "2\u3001Allow WAN Access]\n" + question + "OK, Continue]\nOK\n" + kMenu +
                                     "q\u3001QUIT]\n");
    EXPECT_EQ(exec.scripts(), std::vector<std::string>{script});
}

TEST_F(Console, ResetEndsTheConsoleWhateverTheAnswer) {
    tree.write("/etc/config/network", kWithoutWan);
    const std::string question = "[Reset to factory? will loss all configs: YES; NO; -> ";
    struct Case {
        const char* answer;
        std::string printed;
        size_t commands;
    };
    for (const auto& c : {Case{"NO", "", 0}, Case{"^C", "", 0}, Case{"YES", "Reseting and reboot...\n", 1}}) {
        FakeExecutor reset;
        // The command fails here, yet the YES case still expects status 0, no error and the reboot
        // message.
        reset.onScript("firstboot -y -r > /dev/null 2>&1", Reply{.status = 1});
        // Just two answers: going back to the menu after the question would ask for a third and
        // fail the test.
        ScriptedTerminal term({"4\u3001Reset", c.answer});
        auto end = run(term);
        EXPECT_EQ(end.exitStatus, 0) << c.answer;
        EXPECT_FALSE(end.err) << c.answer;
        EXPECT_EQ(term.transcript(), kMenuNoWan + "4\u3001Reset]\n" + question + c.answer + "]\n" + c.printed)
            << c.answer;
        EXPECT_EQ(reset.calls().size(), c.commands) << c.answer;
    }
}

// lan has an address of each family, wan has no address lists, which gives the empty IPv4 and IPv6
// lines in the listing.
const char* kDump = R"({"interface":[
  {"interface":"lan","device":"br-lan","proto":"static","ipv4-address":[{"address":"192.168.100.1","mask":24}],
   "ipv6-address":[{"address":"fd00::1","mask":64}]},
  {"interface":"wan","device":"eth1","proto":"dhcp"}
]})";
// eth0 and lan1 name br-lan as their master, and so they are the devices listed under LAN. Nothing
// here belongs to wan's eth1, so its device list stays empty.
const char* kLinks = R"([
  {"ifindex":2,"ifname":"eth0","operstate":"UP","master":"br-lan","address":"02:00:00:00:00:01"},
  {"ifindex":3,"ifname":"lan1","operstate":"DOWN","master":"br-lan","address":"02:00:00:00:00:03"},
  {"ifindex":4,"ifname":"br-lan","operstate":"UP","address":"02:00:00:00:00:05","linkinfo":{"info_kind":"bridge"}}
])";

TEST_F(Console, InterfaceListingReturnsToTheMenu) {
    tree.write("/etc/config/network", kWithoutWan);
    for (const char* link : {"eth0", "lan1", "br-lan"})
        tree.write(std::string("/sys/class/net/") + link + "/device/uevent", "");
    // Only eth0 has a speed file. Its newline is dropped before the unit is added, while lan1,
    // without the file, gets an empty speed and no unit.
    tree.write("/sys/class/net/eth0/speed", "1000\n");
    exec.onArgs({"ubus", "-S", "call", "network.interface", "dump"}, Reply{kDump})
        .onArgs({"ip", "-pretty", "-detail", "-json", "link", "show"}, Reply{kLinks});
    ScriptedTerminal term({"0\u3001Show Interfaces", "q\u3001QUIT"});
    auto end = run(term);
    EXPECT_EQ(end.exitStatus, 0);
    EXPECT_EQ(term.transcript(), kMenuNoWan +
                                     "0\u3001Show Interfaces]\n"
                                     "Interfaces:\n"
                                     "-----------\n"
                                     "\u25CF LAN\n"
                                     "  \u25CF IPv4: 192.168.100.1\n"
                                     "  \u25CF IPv6: fd00::1\n"
                                     "  \u25CF DeviceName: br-lan\n"
                                     "  \u25CF Devices:\n"
                                     "    \u25CF Name: eth0\n"
                                     "    \u25CF Link: UP\n"
                                     "    \u25CF Speed: 1000 Mbit/s\n"
                                     "    \u25CF Name: lan1\n"
                                     "    \u25CF Link: DOWN\n"
                                     "    \u25CF Speed: \n"
                                     "\u25CF WAN\n"
                                     "  \u25CF IPv4: \n"
                                     "  \u25CF IPv6: \n"
                                     "  \u25CF DeviceName: eth1\n"
                                     "  \u25CF Devices:\n"
                                     "\n" +
                                     kMenuNoWan + "q\u3001QUIT]\n");
}

// The script stops after the menu choice, so a console that returned to the menu, as it does after
// a good listing, would run out of answers. Failure still gives exit status 0 and no error in the
// result; the reason appears only on the terminal.
TEST_F(Console, FailedListingEndsTheConsole) {
    tree.write("/etc/config/network", kWithoutWan);
    struct Case {
        const char* name;
        Reply dump;
        std::string printed;
    };
    for (const auto& c :
         {Case{"no interfaces", Reply{R"({"interface":[]})"}, "No interfaces found!\nerror: No interfaces found\n"},
          Case{"ubus fails", Reply{.status = 4}, "error: "}}) {
        FakeExecutor fails;
        fails.onArgs({"ubus", "-S", "call", "network.interface", "dump"}, c.dump)
            .onArgs({"ip", "-pretty", "-detail", "-json", "link", "show"}, Reply{"[]"});
        ScriptedTerminal term({"0\u3001Show Interfaces"});
        auto end = run(term);
        EXPECT_EQ(end.exitStatus, 0) << c.name;
        EXPECT_FALSE(end.err) << c.name;
        EXPECT_THAT(term.transcript(), testing::StartsWith(kMenuNoWan + "0\u3001Show Interfaces]\n" + c.printed))
            << c.name;
    }
}

TEST(ConsolePrint, TitledBlock) {
    std::ostringstream out;
    // The rule is as long as the title with its colon, three dashes for "Ab:". The text splits at
    // each newline into "one", "two" and an empty piece, and each gets the prefix, which explains
    // the bare "> " line. An empty line closes the block.
    console::printIpHeader(out, "Ab", "one\ntwo\n", "> ");
    EXPECT_EQ(out.str(), "Ab:\n---\n> one\n> two\n> \n\n");
}

}  // namespace
