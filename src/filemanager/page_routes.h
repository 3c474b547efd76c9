// The page at "/" (which also takes every path no other route takes) and its assets under /static/.
#pragma once

#include "platform/http/response_writer.h"
#include "platform/http/static_tree.h"

namespace filemanager {

// The tree's dashboard.html as HTML; 500 "dashboard.html not found" when it has none.
platform::http::Handler pageRoute(const platform::http::StaticTree& assets);
// The tree served as files below "/static/".
platform::http::Handler assetRoute(const platform::http::StaticTree& assets);

}  // namespace filemanager
