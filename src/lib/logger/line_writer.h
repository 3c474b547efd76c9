// Composes log lines in the layout of Go's log package: prefix, date, time, source position, text.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <string_view>

#include "lib/logger/writer.h"

namespace logger {

// Line flags, a bit set.
inline constexpr int Ldate = 1;          // 2009/01/23
inline constexpr int Ltime = 2;          // 01:23:23
inline constexpr int Lmicroseconds = 4;  // 01:23:23.123123
inline constexpr int Lshortfile = 16;    // file.cc:23
inline constexpr int LstdFlags = Ldate | Ltime;

class LineWriter {
public:
    // A null destination discards everything without composing it.
    LineWriter(std::shared_ptr<Writer> destination, int flags);

    void SetFlags(int flags) { flags_.store(flags); }
    void SetPrefix(std::string prefix);

    // Composes one line from `head` and `text` and hands it to the destination in one write;
    // `where` is the statement that asked for the line. The caller serialises calls. Write
    // errors are dropped: logging never fails its caller.
    void Output(std::string_view head, std::string_view text, const std::source_location& where);

private:
    const std::shared_ptr<Writer> destination_;
    std::atomic<int> flags_;
    std::mutex prefixMut_;  // the line writer's own: SetPrefix never waits for the logger
    std::string prefix_;
};

}  // namespace logger
