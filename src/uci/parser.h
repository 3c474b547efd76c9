// Turns the text of one configuration file into its package record.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"
#include "uci/config.h"

namespace uci {

// The package `name` as `text` describes it, or a ParseError at the first fault.
platform::Result<config> parse(std::string name, std::string_view text);

}  // namespace uci
