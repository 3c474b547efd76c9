// Runs real processes in the sandbox (tests/sandbox/run): private mount,
// network and PID namespaces, the router's folders showing a fixture tree,
// and stand-ins for every tool that could change the machine. Each run builds
// a fresh sandbox; the fixture tree and the stand-ins' call log outlive it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixture_tree.h"

namespace testsupport {

struct SandboxResult {
    std::string out;
    std::string err;
    int status = 0;  // exit status; 128+N for signal N; 125 when the sandbox refused or failed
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
    // Folders of stand-ins: the built fakes (uci, ubus), then the script stand-ins.
    static std::vector<std::string> fakeDirs();

    // The router tree shown inside; what the command writes there lands here.
    FixtureTree& fixture() { return fixture_; }
    // A folder searched before the stand-ins; the guard still checks it.
    void addPath(std::string dir);
    void setEnv(std::string name, std::string value);

    SandboxResult run(const std::vector<std::string>& argv, const std::string& input = {}) const;
    // bash -c TEXT
    SandboxResult shell(const std::string& text, const std::string& input = {}) const;

    // A folder shared with the sandbox, writable on both sides (it holds the call log).
    const std::string& state() const { return state_; }
    // The stand-ins' calls so far, oldest first: the tool's name, then its arguments.
    std::vector<std::vector<std::string>> calls() const;

private:
    FixtureTree fixture_;
    std::string state_;
    std::vector<std::string> paths_;
    std::map<std::string, std::string> env_;
};

// One line of the call log back into words; the stand-ins quote each word as
// bash's printf %q does.
std::vector<std::string> splitLoggedWords(std::string_view line);

}  // namespace testsupport
