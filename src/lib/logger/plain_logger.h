// The plain logger of Go's log package: "2006/01/02 15:04:05 text" on standard error, no level.
#pragma once

#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <string>

#include "lib/logger/text_form.h"
#include "lib/logger/writer.h"

namespace logger {

class PlainLogger {
public:
    explicit PlainLogger(std::shared_ptr<Writer> destination) : destination_(std::move(destination)) {}

    template <class... Args>
    void Printf(fmt::format_string<Args...> format, Args&&... args) {
        write(fmt::vformat(format, fmt::make_format_args(args...)));
    }
    // The operands in their plain forms, one blank apart.
    template <class... Ts>
    void Println(const Ts&... operands) {
        write(lineOf(operands...));
    }

private:
    void write(const std::string& text);

    const std::shared_ptr<Writer> destination_;
    std::mutex mut_;
};

// The process-wide plain logger on standard error.
PlainLogger& Plain();

}  // namespace logger
