/*
 * Reads options of package wireless and builds the shell lines that change them; nothing here runs
 * a line.
 */
#include "service/wifi/wifi_uci.h"

#include <fmt/format.h>

#include "platform/quote.h"
#include "platform/strings.h"
#include "uci/tree.h"

namespace service::wifi {

std::optional<std::string> option(std::string_view section, std::string_view name) {
    return uci::GetLast("wireless", section, name);
}

bool sectionExists(std::string_view section) { return uci::Get("wireless", section, "").has_value(); }

// A missing option, text that is no number and a real "0" all give 0, so callers cannot tell them
// apart.
int64_t integer(const std::optional<std::string>& value) {
    if (!value) return 0;
    auto n = platform::atoi(*value);
    return n ? *n : 0;
}

bool positive(const std::optional<std::string>& value) { return integer(value) > 0; }

bool isGuestName(std::string_view name) { return name.size() >= 5 && name.starts_with("guest"); }

// Only the value is quoted; section and name go in bare and must already be plain UCI names.
std::string setLine(std::string_view section, std::string_view name, std::string_view value) {
    return fmt::format("uci set wireless.{}.{}={}", section, name, platform::shellQuote(value));
}

std::string deleteLine(std::string_view section, std::string_view name) {
    return fmt::format("uci -q delete wireless.{}.{}", section, name);
}

std::string flagLine(std::string_view section, std::string_view name, bool on) {
    // Off removes the option instead of writing 0, so an absent flag stands for off.
    return on ? setLine(section, name, "1") : deleteLine(section, name);
}

std::string channelText(int64_t channel) { return channel == 0 ? "auto" : std::to_string(channel); }

}  // namespace service::wifi
