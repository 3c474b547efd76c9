/*
 * Rewrites the Samba template line by line in memory, then replaces the file in one atomic write,
 * so a failed read leaves it untouched.
 */
#include "service/share/samba_template.h"

#include <string>

#include "platform/atomic_file.h"
#include "platform/router_file.h"
#include "platform/strings.h"
#include "platform/sysroot.h"

namespace service {

platform::Error enableRoot() {
    auto text = platform::readRouterFile(kSambaTemplate);
    if (!text) return text.error();
    std::string out;
    out.reserve(text->size() + 16);
    // The separator goes before each line but the first, so none is added at the end.
    bool first = true;
    for (std::string_view line : platform::split(*text, '\n')) {
        if (!first) out += '\n';
        first = false;
        if (line.find("invalid users") != std::string_view::npos) out += '#';
        out += line;
    }
    return platform::writeFileAtomic(platform::sysPath(kSambaTemplate), out);
}

}  // namespace service
