// Runs real processes in the sandbox (tests/sandbox/run): private mount,
// network and PID namespaces, the router's folders showing a fixture tree,
// and stand-ins for every tool that could change the machine. Each run builds
// a fresh sandbox; the fixture tree and the stand-ins' call log outlive it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixture_tree.h"

// Skips a test that needs the sandbox where it cannot be built (it takes root).
#define REQUIRE_SANDBOX() \
    if (!Sandbox::supported()) GTEST_SKIP() << "the sandbox takes root"

namespace testsupport {

struct SandboxResult {
    std::string out;
    std::string err;
    int status = 0;  // exit status; 128+N for signal N; 125 when the sandbox refused or failed
};

// What an answered tool writes and returns for one call.
struct Answer {
    std::string out;
    std::string err;
    int status = 0;
};

// One line of the stand-ins' call log.
struct LoggedCall {
    std::vector<std::string> words;    // the tool's name, then its arguments
    std::optional<std::string> input;  // standard input, for the tools that record it
};

class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Whether this process can build sandboxes: it takes root.
    static bool supported();
    static std::string runnerPath();
    // The runner with these options and command, as they are.
    static SandboxResult runRunner(const std::vector<std::string>& args, const std::string& input = {});
    // Folders of stand-ins: the built fakes (uci, ubus), then the script stand-ins.
    static std::vector<std::string> fakeDirs();

    // The router tree shown inside; what the command writes there lands here.
    FixtureTree& fixture() { return fixture_; }
    // A folder searched before the stand-ins; the guard still checks it.
    void addPath(std::string dir);
    void setEnv(std::string name, std::string value);
    // A sparse disk image of `size` (as truncate takes it: "64M") at /dev/<name> inside;
    // dd, parted and mkfs.ext4 then run the machine's real tools, on such images only.
    void addDisk(std::string name, std::string size);
    // `tool` (lsblk, findmnt, df, block, mount, umount, smartctl, mdadm, logread, which)
    // answers a call with exactly `args` (any arguments when absent) so; cases are tried in
    // the order added. Once one is added, a call with no answer fails with status 125.
    void answer(const std::string& tool, const std::optional<std::vector<std::string>>& args, const Answer& answer);
    // `file`, read-only, at the absolute `path` inside (made there if missing).
    void addTool(std::string path, std::string file);
    // An empty folder at `path` inside where the machine has none (/rom, /overlay).
    void makeDir(std::string path);
    // The machine's real ip, udhcpc and dnsmasq in place of their stand-ins; they reach only
    // the sandbox's own network namespace and the namespaces made in it.
    void useRealNetwork() { realNet_ = true; }

    SandboxResult run(const std::vector<std::string>& argv, const std::string& input = {}) const;
    // bash -c TEXT
    SandboxResult shell(const std::string& text, const std::string& input = {}) const;

    // A folder shared with the sandbox, writable on both sides (it holds the call log).
    const std::string& state() const { return state_; }
    // The stand-ins' calls so far, oldest first: the tool's name, then its arguments.
    std::vector<std::vector<std::string>> calls() const;
    // The same with the standard input of the tools that record it.
    std::vector<LoggedCall> loggedCalls() const;
    // The calls the answer table had no answer for, oldest first.
    std::vector<std::vector<std::string>> unanswered() const;

private:
    std::vector<std::string> options() const;
    std::string answersDir() const;

    FixtureTree fixture_;
    std::string state_;
    std::vector<std::string> paths_;
    std::map<std::string, std::string> env_;
    std::vector<std::string> disks_;
    std::vector<std::string> tools_;
    std::vector<std::string> dirs_;
    int answers_ = 0;  // cases written so far
    bool realNet_ = false;
};

// One line of the call log back into words; the stand-ins quote each word as
// bash's printf %q does, and write a recorded standard input after a bare <<<.
LoggedCall parseLoggedCall(std::string_view line);
std::vector<std::string> splitLoggedWords(std::string_view line);

}  // namespace testsupport
