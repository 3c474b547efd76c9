// The download route: one file below the work directory, served with
// conditional requests and byte ranges.
#pragma once

#include "filemanager/options.h"
#include "platform/http/response_writer.h"

namespace filemanager {

void handleDownload(const Options& opts, platform::http::ResponseWriter& w, const platform::http::Request& r);

}  // namespace filemanager
