/*
 * Builds the list in one string, indenting by twice the level (level 2 gives four blanks) and not
 * at all below level 1.
 */
#include "platform/term/bullets.h"

namespace platform::term {

std::string renderBullets(const std::vector<BulletItem>& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += '\n';
        out.append(static_cast<size_t>(item.level > 0 ? item.level * 2 : 0), ' ');
        out += "\u25CF ";
        out += item.text;
    }
    return out;
}

}  // namespace platform::term
