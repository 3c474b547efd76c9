// A small disk to fill, for tests of what a full disk does. Only the sandbox
// may mount one: outside it, the test program runs itself again inside a
// sandbox with a small tmpfs, selecting the one test that asked.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/exec/exec.h"
#include "support/sandbox.h"

namespace filemanager::testing {

// Set inside the sandbox to the small disk's folder.
constexpr const char* kSmallDiskEnv = "LANTRELL_SMALL_DISK";

// Inside the sandbox: the small disk's folder. Outside: runs the current test
// in a sandbox on a tmpfs of `size` (as mount's size=, e.g. "256k"), reports
// its outcome as this test's, and returns an empty text: the caller returns.
inline std::string smallDisk(const std::string& size) {
    if (const char* dir = std::getenv(kSmallDiskEnv)) return dir;
    if (!testsupport::Sandbox::supported()) {
        ADD_FAILURE() << "a small disk takes the sandbox, which takes root";
        return {};
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string dir = "/tmp/lantrell-small-disk";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto [ctx, cancel] = platform::withTimeout(platform::Context::background(), std::chrono::seconds(120));
    auto out = platform::exec::run(
        ctx,
        platform::exec::Command::args({"bash", testsupport::Sandbox::runnerPath(), "--tmpfs", dir + ":" + size, "--env",
                                       std::string(kSmallDiskEnv) + "=" + dir, "--", self,
                                       std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()}));
    cancel();
    EXPECT_FALSE(out.error) << out.error.message() << "\n" << out.out << out.err;
    // A filter that matched nothing would pass silently.
    EXPECT_NE(out.out.find("[  PASSED  ] 1 test"), std::string::npos) << out.out << out.err;
    return {};
}

}  // namespace filemanager::testing
