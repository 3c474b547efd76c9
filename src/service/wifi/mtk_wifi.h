// The driver of boards with MediaTek MT7981 radios. The boards differ only in values, so one
// implementation serves both, each over its own table.
#pragma once

#include <string>
#include <vector>

#include "service/wifi/base_wifi.h"
#include "service/wifi/wifi_defaults.h"

namespace service {

struct MtkBoard {
    const char* driveType;
    const char* radio2G;
    const char* radio5G;
    std::vector<std::string> encryptSelects;  // titles, and the stored values at the same positions
    std::vector<std::string> encryptVals;
    std::vector<std::string> hwmode2GSelects;
    std::vector<std::string> hwmode5GSelects;
    const char* powerOption;  // the radio's transmit-power option, a percentage
    bool skipWisp;            // interfaces of the client (WISP) link are not listed
    wifi::GuestIface guest;
    bool assocEveryIface;  // stations of every interface switched on, or of "ra0" alone
};

// The GL.iNet MT3000 board: radios mt798111 and mt798112.
const MtkBoard& mt3000Board();
// The kv5200 board: radios radio0 and radio1.
const MtkBoard& kv52000Board();

class MtkWifi : public BaseWifi {
public:
    explicit MtkWifi(const MtkBoard& board);

    platform::Result<std::set<std::string>> AssocMacList(const platform::Context& ctx) const override;
    platform::Error EditOneIface(const platform::Context& ctx, const WirelessIfaceInfo& info) const override;
    platform::Error EnableGuest(const platform::Context& ctx, const WirelessEnableIfaceRequest& req) const override;
    std::string GetDriveType() const override { return b_.driveType; }
    platform::Result<WirelessListIfaceResponse> ListIfaces(const platform::Context& ctx) const override;
    WifiInfoParam ParamFor2G() const override { return param2G_; }
    WifiInfoParam ParamFor5G() const override { return param5G_; }
    WifiInfoParam ParamForGuest2G() const override { return paramGuest2G_; }
    WifiInfoParam ParamForGuest5G() const override { return paramGuest5G_; }
    std::string ReloadCommand() const override { return "wifi reload"; }
    platform::Error SetPower(const platform::Context& ctx, const WirelessSetDevicePowerRequest& req) const override;
    platform::Error WirelessEditIface(const platform::Context& ctx, const WirelessIfaceInfo& info) const override;
    platform::Result<WirelessIfaceInfo> WirelessInfo(const WifiInfoParam& param) const override;

    // A title not offered is stored as "none"; a stored value not known reads as "OPEN".
    std::string encryptTitle2Value(std::string_view title) const;
    std::string encryptValue2Title(std::string_view value) const;

private:
    platform::Result<std::set<std::string>> assocOf(const platform::Context& ctx, std::string_view ifname) const;

    const MtkBoard& b_;
    WifiInfoParam param2G_, param5G_, paramGuest2G_, paramGuest5G_;
};

WifiDriver NewGLinetMT3000Wifi();
WifiDriver NewKV52000Wifi();

}  // namespace service
