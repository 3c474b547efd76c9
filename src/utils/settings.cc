/*
 * Holds the process's adjustable values in one object behind one mutex. The public getters and
 * setters pass a pointer to a member to get or set, so the locking lives in those two templates
 * alone. Values go out as copies, so a caller keeps what it read even if another thread then
 * changes the setting. Each call covers one member: two reads in a row may fall on either side of
 * a change.
 */
#include "utils/settings.h"

#include <mutex>

namespace utils {
namespace {

// The initial values hold until a setter runs. Changes live in memory only, so a restart brings
// the defaults back.
struct Settings {
    std::mutex mu;
    std::string addressEchoHost = "echo.orvaneos.net";
    std::array<Endpoint, 2> homeTargets{{{"www.baidu.com", 443}, {"www.qq.com", 443}}};
    std::array<Endpoint, 2> dnsResolvers{{{"223.5.5.5", 53}, {"119.29.29.29", 53}}};
    Endpoint foreignTarget{"www.google.com", 443};
    std::string defaultWifiKey;  // none: each router makes its own
    std::array<std::string, 7> feedMirrorHosts{
        {"downloads.openwrt.org", "mirrors.cernet.edu.cn", "mirrors.sustech.edu.cn", "mirrors.tuna.tsinghua.edu.cn",
         "mirrors.ustc.edu.cn", "mirrors.aliyun.com", "mirrors.cloud.tencent.com"}};
    DdnsProviders ddnsProviders{"aliyun.com", "oray.com", "dnspod.cn"};
    DdnsEchoUrls ddnsEchoUrls{"http://4.ipw.cn", "http://6.ipw.cn"};
    TunnelNaming tunnelNaming{"orv", "tunnel.orvaneos.net"};
    TrackerListSource trackerListSource{"cf.trackerslist.com", ""};
};

Settings& settings() {
    // Built on the first call, once even when threads race, so it is ready however early a getter
    // or setter is used.
    static Settings s;
    return s;
}

template <class T>
T get(T Settings::*member) {
    std::lock_guard lock(settings().mu);
    // The copy is made before the guard is destroyed, so a setter cannot change the member halfway
    // through it.
    return settings().*member;
}

// T is deduced from both arguments, so the value must have exactly the member's type. It is moved
// in, which keeps the time under the lock short.
template <class T>
void set(T Settings::*member, T value) {
    std::lock_guard lock(settings().mu);
    settings().*member = std::move(value);
}

}  // namespace

std::string addressEchoHost() { return get(&Settings::addressEchoHost); }
void setAddressEchoHost(std::string host) { set(&Settings::addressEchoHost, std::move(host)); }

std::array<Endpoint, 2> homeTargets() { return get(&Settings::homeTargets); }
void setHomeTargets(std::array<Endpoint, 2> targets) { set(&Settings::homeTargets, std::move(targets)); }

std::array<Endpoint, 2> dnsResolvers() { return get(&Settings::dnsResolvers); }
void setDnsResolvers(std::array<Endpoint, 2> resolvers) { set(&Settings::dnsResolvers, std::move(resolvers)); }

Endpoint foreignTarget() { return get(&Settings::foreignTarget); }
void setForeignTarget(Endpoint target) { set(&Settings::foreignTarget, std::move(target)); }

std::string defaultWifiKey() { return get(&Settings::defaultWifiKey); }
void setDefaultWifiKey(std::string key) { set(&Settings::defaultWifiKey, std::move(key)); }

std::array<std::string, 7> feedMirrorHosts() { return get(&Settings::feedMirrorHosts); }
void setFeedMirrorHosts(std::array<std::string, 7> hosts) { set(&Settings::feedMirrorHosts, std::move(hosts)); }

DdnsProviders ddnsProviders() { return get(&Settings::ddnsProviders); }
void setDdnsProviders(DdnsProviders providers) { set(&Settings::ddnsProviders, std::move(providers)); }

DdnsEchoUrls ddnsEchoUrls() { return get(&Settings::ddnsEchoUrls); }
void setDdnsEchoUrls(DdnsEchoUrls urls) { set(&Settings::ddnsEchoUrls, std::move(urls)); }

TunnelNaming tunnelNaming() { return get(&Settings::tunnelNaming); }
void setTunnelNaming(TunnelNaming naming) { set(&Settings::tunnelNaming, std::move(naming)); }

TrackerListSource trackerListSource() { return get(&Settings::trackerListSource); }
// Host and certificate file are replaced under one lock, so a reader never gets the new host with
// the old roots.
void setTrackerListSource(TrackerListSource source) { set(&Settings::trackerListSource, std::move(source)); }

}  // namespace utils
