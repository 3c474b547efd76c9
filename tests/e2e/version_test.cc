// `tarnvale version --more`: the version, then the build stamp that the build writes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/sandbox.h"

namespace {

using testsupport::Sandbox;

TEST(Version, MoreAddsRevisionAndBuildDate) {
    if (!Sandbox::supported()) GTEST_SKIP() << "the sandbox takes root";
    Sandbox sandbox;
    auto r = sandbox.run({TV_TARNVALE, "version", "--more"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The version, a 40-digit commit identifier, ".YYYYMMDD.HHMMSS".
    EXPECT_THAT(r.out, testing::MatchesRegex("0\\.11\\.13 [0-9a-f]{40} \\.[0-9]{8}\\.[0-9]{6}\n"));
}

}  // namespace
