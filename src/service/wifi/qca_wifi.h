// The driver of routers with QCA radios (wifi0 2.4 GHz, wifi1 5 GHz). The page's titles become
// this platform's options: encryption with a cipher and `sae`, the mode in `require_mode` under
// a fixed `hwmode`, "HT" widths, and transmit power in four steps.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/wifi/base_wifi.h"

namespace service {

// An encryption title as stored: `encryption` and `sae`.
struct QcaEncryption {
    std::string encryption;
    bool sae = false;
    bool operator==(const QcaEncryption&) const = default;
};

// A mode title as stored: the radio's `hwmode`, and its `require_mode` (none: deleted).
struct QcaMode {
    std::string hwmode;
    std::optional<std::string> requireMode;
    bool operator==(const QcaMode&) const = default;
};

class QcaWifi : public BaseWifi {
public:
    QcaWifi();

    platform::Result<std::set<std::string>> AssocMacList(const platform::Context& ctx) const override;
    platform::Error EditOneIface(const platform::Context& ctx, const WirelessIfaceInfo& info) const override;
    platform::Error EnableGuest(const platform::Context& ctx, const WirelessEnableIfaceRequest& req) const override;
    std::string GetDriveType() const override { return "qcawificfg80211"; }
    platform::Result<WirelessListIfaceResponse> ListIfaces(const platform::Context& ctx) const override;
    WifiInfoParam ParamFor2G() const override { return param2G_; }
    WifiInfoParam ParamFor5G() const override { return param5G_; }
    WifiInfoParam ParamForGuest2G() const override { return paramGuest2G_; }
    WifiInfoParam ParamForGuest5G() const override { return paramGuest5G_; }
    std::string ReloadCommand() const override { return "wifi"; }
    platform::Error SetPower(const platform::Context& ctx, const WirelessSetDevicePowerRequest& req) const override;
    platform::Error WirelessEditIface(const platform::Context& ctx, const WirelessIfaceInfo& info) const override;
    platform::Result<WirelessIfaceInfo> WirelessInfo(const WifiInfoParam& param) const override;

    // Any title not in the table is stored open.
    static QcaEncryption encryptTitle2Value(std::string_view title);
    static std::string encryptValue2Title(std::string_view encryption, bool sae);
    // None for a title the band does not offer.
    std::optional<QcaMode> title2Hw(bool is2G, std::string_view title) const;
    static std::string hw2Title(bool is2G, const std::optional<std::string>& requireMode);
    static int64_t webPowerVal2UciPowerVal(int64_t percent);
    // `txpower` already limited to 1..100.
    static int64_t uciPowerVal2WebPowerVal(int64_t txpower);

private:
    WifiInfoParam param2G_, param5G_, paramGuest2G_, paramGuest5G_;
    std::vector<std::string> encryptSelects_, hwmode2GSelects_, hwmode5GSelects_;
};

WifiDriver NewQcaWifi();

}  // namespace service
