/*
 * Puts a log line together in memory and passes it on whole. Flags are read once for each line and
 * the prefix is copied under its own lock, so either can be changed from another thread while
 * lines are being written.
 */
#include "lib/logger/line_writer.h"

#include <fmt/format.h>

#include <chrono>
#include <iterator>

#include "platform/plain_log.h"

namespace logger {
namespace {

void appendSource(std::string& line, const std::source_location& where) {
    std::string_view file = where.file_name();
    if (file.empty() || where.line() == 0) {
        line += "???:0: ";
        return;
    }
    if (auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
    fmt::format_to(std::back_inserter(line), "{}:{}: ", file, where.line());
}

}  // namespace

LineWriter::LineWriter(std::shared_ptr<Writer> destination, int flags)
    : destination_(std::move(destination)), flags_(flags) {}

void LineWriter::SetPrefix(std::string prefix) {
    std::lock_guard lock(prefixMut_);
    prefix_ = std::move(prefix);
}

void LineWriter::Output(std::string_view head, std::string_view text, const std::source_location& where) {
    if (!destination_) return;
    int flags = flags_.load();
    std::string line;
    {
        // Held only for the copy, so SetPrefix does not wait for a slow destination.
        std::lock_guard lock(prefixMut_);
        line = prefix_;
    }
    if (flags & (Ldate | Ltime | Lmicroseconds))
        platform::appendLogClock(line, std::chrono::system_clock::now(), flags & Ldate, flags & Ltime,
                                 flags & Lmicroseconds);
    if (flags & Lshortfile) appendSource(line, where);
    line += head;
    line += text;
    // Text that already ends in a newline gets no second one, and empty text still ends its line.
    if (text.empty() || text.back() != '\n') line += '\n';
    (void)destination_->Write(line);
}

}  // namespace logger
