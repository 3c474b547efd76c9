// The one driver that fits the router: chosen on demand, cached while it keeps fitting.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/error.h"
#include "service/wifi/base_wifi.h"

namespace service {

// Given the cached driver (or none), answers a driver when its radio test matches: the same one
// when it was handed one, else a new one. None when the test does not match.
using WifiSelectFunc = std::function<WifiDriver(const WifiDriver& cached)>;

class WifiSelector {
public:
    // Called at start-up only, before any request.
    void add(WifiSelectFunc fn);
    // The cached winner while it still fits, else the first function in order that fits; none
    // when nothing does (the cache is then kept). The functions run outside the lock.
    WifiDriver select();

private:
    WifiDriver selectAll(int& index) const;

    std::mutex mu_;
    std::vector<WifiSelectFunc> funcs_;
    int index_ = -1;
    WifiDriver driver_;
};

// The process's selector; the service start-up registers the drivers on it.
WifiSelector& wifiSelector();

// The selected driver of the process's selector, or none.
WifiDriver wifiSelect();

// The selected driver after reading the wireless package again, or wirelessNotCompatible().
platform::Result<WifiDriver> selectedDriver();

// Whether any driver fits, after reading the wireless package again.
bool checkHasWireless();

// What every Wi-Fi route answers on a router no driver fits: code -10001, scope "wireless".
platform::Error wirelessNotCompatible();

}  // namespace service
