// A nested bullet list as text: each item on its own line, two blanks per level, "●" and a
// blank before its text.
#pragma once

#include <string>
#include <vector>

namespace platform::term {

struct BulletItem {
    int level = 0;
    std::string text;
};

// The lines joined by line feeds, with none after the last.
std::string renderBullets(const std::vector<BulletItem>& items);

}  // namespace platform::term
