#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "platform/error.h"

namespace testutils {

// `got` holds `want`, or, when `error` is not empty, fails with exactly that text.
template <class T, class U>
void expectResult(const platform::Result<T>& got, const U& want, std::string_view error) {
    if (!error.empty()) {
        ASSERT_FALSE(got) << "expected the error " << error;
        EXPECT_EQ(got.error().message(), error);
        return;
    }
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, want);
}

}  // namespace testutils
