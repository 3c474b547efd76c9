#include "lib/logger/line_writer.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <iterator>

namespace logger {
namespace {

void appendClock(std::string& line, int flags) {
    if (!(flags & (Ldate | Ltime | Lmicroseconds))) return;
    auto now = std::chrono::system_clock::now();
    std::time_t secs = std::chrono::system_clock::to_time_t(now);
    std::tm t{};
    localtime_r(&secs, &t);
    auto out = std::back_inserter(line);
    if (flags & Ldate) fmt::format_to(out, "{:04}/{:02}/{:02} ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    if (flags & (Ltime | Lmicroseconds)) {
        fmt::format_to(out, "{:02}:{:02}:{:02}", t.tm_hour, t.tm_min, t.tm_sec);
        if (flags & Lmicroseconds) {
            auto micros =
                std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
            fmt::format_to(out, ".{:06}", micros);
        }
        line += ' ';
    }
}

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

lineWriter::lineWriter(std::shared_ptr<Writer> destination, int flags)
    : destination_(std::move(destination)), flags_(flags) {}

void lineWriter::SetPrefix(std::string prefix) {
    std::lock_guard lock(prefixMut_);
    prefix_ = std::move(prefix);
}

void lineWriter::Output(std::string_view head, std::string_view text, const std::source_location& where) {
    if (!destination_) return;
    int flags = flags_.load();
    std::string line;
    {
        std::lock_guard lock(prefixMut_);
        line = prefix_;
    }
    appendClock(line, flags);
    if (flags & Lshortfile) appendSource(line, where);
    line += head;
    line += text;
    if (text.empty() || text.back() != '\n') line += '\n';
    (void)destination_->Write(line);
}

}  // namespace logger
