// Writing one package back to its file.
#pragma once

#include <string>

#include "platform/error.h"
#include "uci/config.h"
#include "uci/tmp_file.h"

namespace uci {

// Replaces `dir`/<package> with the package's text through a temporary file
// that is synced and renamed over it, so a crash leaves the old or the new
// file, never a part. On success the package is no longer tainted.
platform::Error saveConfig(const std::string& dir, config& c, const TmpFileMaker& maker = createTempFile);

}  // namespace uci
