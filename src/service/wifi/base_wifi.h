// What the Wi-Fi service asks of a radio platform's driver.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "platform/context.h"
#include "platform/error.h"
#include "service/wifi/wifi_records.h"

namespace service {

// One interface: its radio, its section and its band ("2g", "5g" or empty).
struct WifiInfoParam {
    std::string Device;
    std::string IfaceName;
    std::string Band;
};

// A driver is built once and never changed afterwards, so requests share it without a lock.
class BaseWifi {
public:
    virtual ~BaseWifi() = default;
    // Stations associated with the radios, upper-case colon form.
    virtual platform::Result<std::set<std::string>> AssocMacList(const platform::Context& ctx) const = 0;
    // Writes one main interface and its radio, then reloads.
    virtual platform::Error EditOneIface(const platform::Context& ctx, const WirelessIfaceInfo& info) const = 0;
    // Creates the guest interface section named in the request, then reloads.
    virtual platform::Error EnableGuest(const platform::Context& ctx, const WirelessEnableIfaceRequest& req) const = 0;
    virtual std::string GetDriveType() const = 0;
    virtual platform::Result<WirelessListIfaceResponse> ListIfaces(const platform::Context& ctx) const = 0;
    virtual WifiInfoParam ParamFor2G() const = 0;
    virtual WifiInfoParam ParamFor5G() const = 0;
    virtual WifiInfoParam ParamForGuest2G() const = 0;
    virtual WifiInfoParam ParamForGuest5G() const = 0;
    // The shell command that reloads Wi-Fi.
    virtual std::string ReloadCommand() const = 0;
    virtual platform::Error SetPower(const platform::Context& ctx, const WirelessSetDevicePowerRequest& req) const = 0;
    // Checks the encryption title; a guest interface is edited in place, any other through EditOneIface.
    virtual platform::Error WirelessEditIface(const platform::Context& ctx, const WirelessIfaceInfo& info) const = 0;
    virtual platform::Result<WirelessIfaceInfo> WirelessInfo(const WifiInfoParam& param) const = 0;
};

using WifiDriver = std::shared_ptr<const BaseWifi>;

}  // namespace service
