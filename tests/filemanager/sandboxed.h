// Tests that need what only the sandbox may do (a small disk to fill, a
// mount namespace of their own): outside it, the test program runs itself
// again inside a sandbox, selecting the one test that asked.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/exec/exec.h"
#include "support/sandbox.h"

namespace filemanager::testing {

constexpr const char* kInSandboxEnv = "LANTRELL_TEST_IN_SANDBOX";
constexpr const char* kSmallDiskDir = "/tmp/lantrell-small-disk";

// Inside the sandbox: true, the test goes on. Outside: runs the current test
// in a sandbox built with the runner's `options`, reports its outcome as this
// test's, and returns false: the caller returns.
inline bool inSandbox(const std::vector<std::string>& options = {}) {
    if (std::getenv(kInSandboxEnv)) return true;
    if (!testsupport::Sandbox::supported()) {
        ADD_FAILURE() << "this test runs in the sandbox, which takes root";
        return false;
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::vector<std::string> argv{"bash", testsupport::Sandbox::runnerPath(), "--env",
                                  std::string(kInSandboxEnv) + "=1"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"--", std::filesystem::read_symlink("/proc/self/exe").string(),
                             std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()});
    auto [ctx, cancel] = platform::withTimeout(platform::Context::background(), std::chrono::seconds(120));
    auto out = platform::exec::run(ctx, platform::exec::Command::args(argv));
    cancel();
    EXPECT_FALSE(out.error) << out.error.message() << "\n" << out.out << out.err;
    // A filter that matched nothing would pass silently.
    EXPECT_NE(out.out.find("[  PASSED  ] 1 test"), std::string::npos) << out.out << out.err;
    return false;
}

// Inside the sandbox: the folder of a tmpfs of `size` (as mount's size=, e.g.
// "256k"). Outside: as inSandbox, and an empty text.
inline std::string smallDisk(const std::string& size) {
    return inSandbox({"--tmpfs", std::string(kSmallDiskDir) + ":" + size}) ? kSmallDiskDir : "";
}

}  // namespace filemanager::testing
