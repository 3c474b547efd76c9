// The context of the calls a test makes outside any request: it never ends.
#pragma once

#include "platform/context.h"

namespace testsupport {

inline const platform::Context kBg = platform::Context::background();

}  // namespace testsupport
