// Aligns tab-separated cells the way Go's text/tabwriter does with minimum
// width 1, padding 2 and blanks as padding: the layout of generated help.
#pragma once

#include <string>
#include <string_view>

namespace platform::flags {

// Each tab ends a cell; a column's cells are padded to the widest cell of its
// block (consecutive lines that have that column) plus two blanks. The last
// cell of a line is not part of any column. Widths count UTF-8 characters.
std::string alignColumns(std::string_view text);

}  // namespace platform::flags
