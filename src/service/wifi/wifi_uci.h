// Reading the wireless package and writing the `uci` lines of the Wi-Fi scripts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace service::wifi {

// An option of package wireless, its last value; none when it or its section is missing.
std::optional<std::string> option(std::string_view section, std::string_view name);
bool sectionExists(std::string_view section);
// True when the value reads as an integer greater than 0.
bool positive(const std::optional<std::string>& value);
// The value as an integer; anything else gives 0.
int64_t integer(const std::optional<std::string>& value);

// A guest interface name: at least 5 bytes, beginning with "guest".
bool isGuestName(std::string_view name);

// "uci set wireless.SECTION.OPTION='VALUE'", the value one quoted shell word.
std::string setLine(std::string_view section, std::string_view name, std::string_view value);
// "uci -q delete wireless.SECTION.OPTION"; quiet, an absent option is no failure.
std::string deleteLine(std::string_view section, std::string_view name);
// "uci set wireless.SECTION.OPTION=1", or deleteLine when off.
std::string flagLine(std::string_view section, std::string_view name, bool on);
inline constexpr const char* kCommitWireless = "uci commit wireless";

// The channel as written: its number, or "auto" for 0.
std::string channelText(int64_t channel);

}  // namespace service::wifi
