/*
 * Picks the Wi-Fi driver by trying the registered functions and remembers the winner's position
 * and driver. Start-up calls add() first; selectedDriver() then reloads the configuration and goes
 * through select(). The mutex guards the cached pair, while the functions run unlocked.
 */
#include "service/wifi/wifi_selector.h"

#include "lib/scope_error/scope_err.h"
#include "uci/tree.h"

namespace service {

void WifiSelector::add(WifiSelectFunc fn) {
    std::lock_guard lock(mu_);
    funcs_.push_back(std::move(fn));
}

WifiDriver WifiSelector::select() {
    int index;
    WifiDriver cached;
    {
        std::lock_guard lock(mu_);
        index = index_;
        cached = driver_;
    }
    if (index >= 0) {
        // No answer means the cached driver stopped fitting, and the whole list is then tried
        // afresh.
        if (WifiDriver d = funcs_[index](cached)) return d;
    }
    int won = -1;
    WifiDriver d = selectAll(won);
    if (!d) return nullptr;
    std::lock_guard lock(mu_);
    // Index and driver change under one lock, so a reader does not pair one winner's index with
    // another's driver.
    index_ = won;
    driver_ = d;
    return d;
}

// The list is complete before the first request, so it is read without the lock.
WifiDriver WifiSelector::selectAll(int& index) const {
    for (size_t i = 0; i < funcs_.size(); ++i) {
        if (WifiDriver d = funcs_[i](nullptr)) {
            index = static_cast<int>(i);
            return d;
        }
    }
    return nullptr;
}

WifiSelector& wifiSelector() {
    static WifiSelector selector;
    return selector;
}

WifiDriver wifiSelect() { return wifiSelector().select(); }

bool checkHasWireless() { return selectedDriver().has_value(); }

platform::Result<WifiDriver> selectedDriver() {
    (void)uci::LoadConfig("wireless", true);
    // The reload comes first so that selection works on the current package.
    if (WifiDriver d = wifiSelect()) return d;
    return platform::fail(wirelessNotCompatible());
}

platform::Error wirelessNotCompatible() {
    return platform::Error(
        std::make_shared<scope_error::ScopeErr>(platform::Error("wireless not compatible"), -10001, "wireless"));
}

}  // namespace service
