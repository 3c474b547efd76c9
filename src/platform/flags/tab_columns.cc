/*
 * Replaces tabs with spaces so that cells of neighbouring lines line up, with separate widths for
 * each run of lines that has the column. The lines are views into the caller's text, walked
 * recursively one column at a time, and each is written once, when the widths it needs are on the
 * stack.
 */
#include "platform/flags/tab_columns.h"

#include <algorithm>
#include <vector>

#include "platform/strings.h"
#include "platform/utf8.h"

namespace platform::flags {
namespace {

constexpr size_t kMinWidth = 1;
constexpr size_t kPadding = 2;

using Line = std::vector<std::string_view>;

class Aligner {
public:
    explicit Aligner(std::vector<Line> lines) : lines_(std::move(lines)) {}

    std::string run() {
        format(0, lines_.size());
        return std::move(out_);
    }

private:
    // Columns to the left of widths_.size() are settled; find the blocks of
    // lines that have the next column, settle its width per block, recurse.
    void format(size_t first, size_t end) {
        const size_t column = widths_.size();
        size_t line = first;
        while (line < end) {
            // The last cell of a line has no tab after it and belongs to no column, hence the + 1.
            if (column + 1 >= lines_[line].size()) {
                ++line;
                continue;
            }
            write(first, line);
            first = line;
            size_t cellWidth = kMinWidth;
            for (; line < end && column + 1 < lines_[line].size(); ++line) {
                // Cells "a" and "bbb" give max(1, 1 + 2, 3 + 2) = 5, so they get four and two
                // spaces.
                cellWidth = std::max(cellWidth, utf8::runeCount(lines_[line][column]) + kPadding);
            }
            widths_.push_back(cellWidth);
            format(first, line);
            widths_.pop_back();
            first = line;
        }
        write(first, end);
    }

    void write(size_t first, size_t end) {
        for (size_t i = first; i < end; ++i) {
            const Line& cells = lines_[i];
            for (size_t j = 0; j < cells.size(); ++j) {
                out_ += cells[j];
                // Cannot go below zero, as the width is the block's largest count plus kPadding. A
                // line's last cell lies beyond widths_ and gets no trailing spaces.
                if (j < widths_.size()) out_.append(widths_[j] - utf8::runeCount(cells[j]), ' ');
            }
            if (i + 1 < lines_.size()) out_ += '\n';
        }
    }

    std::vector<Line> lines_;
    std::vector<size_t> widths_;
    std::string out_;
};
}  // namespace

std::string alignColumns(std::string_view text) {
    std::vector<Line> lines;
    for (std::string_view line : platform::split(text, '\n')) lines.push_back(platform::split(line, '\t'));
    return Aligner(std::move(lines)).run();
}

}  // namespace platform::flags
