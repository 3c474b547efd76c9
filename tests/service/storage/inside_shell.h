// What the storage tests that run inside the sandbox share: a shell line on the disk images.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/exec/exec.h"

namespace storagetest {

// The standard output of a bash line that must succeed.
inline std::string sh(const std::string& text) {
    auto out = platform::exec::run(platform::Context::background(), platform::exec::Command::bash(text));
    EXPECT_FALSE(out.error) << text << ": " << out.err;
    return out.out;
}

}  // namespace storagetest
