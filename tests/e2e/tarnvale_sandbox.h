// tarnvale in the sandbox on a copy of the demo router tree, with curl beside it, and the
// "== NAME" blocks the test scripts print.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "support/eventually.h"
#include "support/sandbox.h"

namespace e2e {

// "== NAME" blocks of a script's output: each name with the lines after it.
inline std::map<std::string, std::string> blocks(const std::string& out) {
    std::map<std::string, std::string> found;
    std::istringstream in(out);
    std::string name;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("== ")) {
            name = line.substr(3);
            found[name];
        } else if (!name.empty()) {
            found[name] += line + "\n";
        }
    }
    return found;
}

// Shell functions for the scripts: `eventually COMMAND...` runs the command until it succeeds
// (for the shared limit), and `up CURL-ARGS...` waits until a listener answers there.
inline const std::string kShellWaits = testsupport::kShellEventually + R"(
up() { eventually curl -s -o /dev/null "$@"; }
)";

// The start of a script that talks to `tarnvale serve` about one route group: G is the
// group's URL and S the live session's header; `post NAME PATH BODY` prints "== NAME" and
// the reply, `show NAME COMMAND...` the command's output, and `restart` starts the service
// again, so that it reads every file anew.
inline std::string servePrelude(const std::string& group) {
    return kShellWaits + R"(
set -u
G=http://127.0.0.1:3038/cgi-bin/luci/orvane/)" +
           group + R"(
S="X-Forwarded-Sid: dec0de00dec0de00dec0de00dec0de00"
post() { printf '== %s\n' "$1"; curl -s -H "$S" -X POST --data-binary "$3" "$G/$2/"; }
show() { printf '== %s\n' "$1"; shift; "$@" 2>&1; }
serve() {
  tarnvale serve >>/tmp/serve.log 2>&1 &
  SERVE=$!
  up http://127.0.0.1:3038/ || { echo "no listener"; exit 1; }
}
restart() { kill "$SERVE" && wait "$SERVE"; serve; }
: >/tmp/serve.log
serve
)";
}

class TarnvaleSandbox : public testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        if (!testsupport::Sandbox::supported()) GTEST_SKIP() << "the sandbox takes root";
        // A copy: the fake ubus writes its call log into the tree.
        fs::copy(TV_DEMO_FIXTURE, sandbox_.fixture().root(), fs::copy_options::recursive);
        tools_ = sandbox_.state() + "-tools";
        fs::create_directory(tools_);
        fs::create_symlink(TV_TARNVALE, tools_ + "/tarnvale");
        fs::create_symlink("/usr/bin/curl", tools_ + "/curl");
        sandbox_.addPath(tools_);
    }
    void TearDown() override {
        if (!tools_.empty()) std::filesystem::remove_all(tools_);
    }

    testsupport::Sandbox sandbox_;
    std::string tools_;
};

}  // namespace e2e
