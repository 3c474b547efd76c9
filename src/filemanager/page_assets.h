// The page and its assets, built into the program from the web/ folder at build time.
#pragma once

#include "platform/http/static_tree.h"

namespace filemanager {

// The tree below "static": dashboard.html, the icon, the icon fonts, the style sheet and vs/.
const platform::http::StaticTree& pageAssets();

}  // namespace filemanager
