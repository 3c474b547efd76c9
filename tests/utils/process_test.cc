/*
 * Checks the test for a live process against pids whose state is known.
 */
#include "utils/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>

#include "expect_result.h"

namespace {

TEST(PidExists, Table) {
    struct Case {
        const char* name;
        int pid;
        bool alive;
        std::string error;
    };
    // INT_MAX lies above any pid Linux hands out. Zero and negative numbers address process groups
    // in kill(), so they are errors, not "not alive".
    const Case cases[] = {
        {"own process", ::getpid(), true, ""},     {"init", 1, true, ""},
        {"beyond any pid", INT_MAX, false, ""},    {"zero", 0, false, "invalid pid 0"},
        {"negative", -7, false, "invalid pid -7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testutils::expectResult(utils::PidExists(c.pid), c.alive, c.error);
    }
}

}  // namespace
