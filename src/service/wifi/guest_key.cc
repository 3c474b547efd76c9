#include "service/wifi/guest_key.h"

#include <array>
#include <cstdint>

#include "platform/quote.h"
#include "platform/random.h"
#include "uci/tree.h"
#include "utils/batch.h"
#include "utils/settings.h"

namespace service::wifi {
namespace {

constexpr size_t kKeyLength = 16;

std::string randomKey() {
    static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string key;
    while (key.size() < kKeyLength) {
        std::array<uint8_t, 32> bytes{};
        platform::fillRandom(bytes);
        for (uint8_t b : bytes) {
            // 248 is the largest multiple of 62 below 256: no letter is likelier than another.
            if (b < 248 && key.size() < kKeyLength) key += kAlphabet[b % kAlphabet.size()];
        }
    }
    return key;
}

}  // namespace

std::string guestKey(const platform::Context& ctx) {
    if (std::string configured = utils::defaultWifiKey(); !configured.empty()) return configured;
    (void)uci::LoadConfig("tarnvale", true);
    if (auto stored = uci::GetLast("tarnvale", "main", "guest_key"); stored && !stored->empty()) return *stored;
    std::string key = randomKey();
    // Kept for the next guest network; when it cannot be stored this one still gets it.
    (void)utils::BatchRun(ctx, {"uci set tarnvale.main.guest_key=" + platform::shellQuote(key), "uci commit tarnvale"},
                          0);
    return key;
}

}  // namespace service::wifi
