// Hosts and other values of the process that the operator, or a test, may
// change. Each has a default of ours; read them at the time of use.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace utils {

// A host (name or address) and a TCP port.
struct Endpoint {
    std::string host;
    uint16_t port = 0;

    friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// Answers GET /s with the caller's public address as plain text.
std::string addressEchoHost();
void setAddressEchoHost(std::string host);

// Two HTTPS hosts at home, reached by name: a connection to either proves DNS and routing.
std::array<Endpoint, 2> homeTargets();
void setHomeTargets(std::array<Endpoint, 2> targets);

// Two public DNS resolvers, reached by address on port 53: they tell a broken
// resolver from a broken link. The DHNS reachability tests use the same pair.
std::array<Endpoint, 2> dnsResolvers();
void setDnsResolvers(std::array<Endpoint, 2> resolvers);

// One HTTPS host abroad, reached by name with its certificate checked.
Endpoint foreignTarget();
void setForeignTarget(Endpoint target);

// A pre-shared key for every new guest Wi-Fi interface in place of the router's own random
// one; empty (the default) leaves each router its own.
std::string defaultWifiKey();
void setDefaultWifiKey(std::string key);

// Hosts of the package-feed mirrors: the official download host (its name holds
// "openwrt"), then the CERNET, SUSTech, Tsinghua, USTC, Alibaba Cloud and Tencent
// Cloud mirrors (names without "openwrt").
std::array<std::string, 7> feedMirrorHosts();
void setFeedMirrorHosts(std::array<std::string, 7> hosts);

// The DDNS package's provider ids of Alibaba Cloud DNS, Oray and DNSPod.
struct DdnsProviders {
    std::string ali, oray, dnspod;
};
DdnsProviders ddnsProviders();
void setDdnsProviders(DdnsProviders providers);

// The address-echo URLs the DDNS updater asks when the router has no public address.
struct DdnsEchoUrls {
    std::string ipv4, ipv6;
};
DdnsEchoUrls ddnsEchoUrls();
void setDdnsEchoUrls(DdnsEchoUrls urls);

// The host-name prefix and the domain of a generated tunnel address.
struct TunnelNaming {
    std::string prefix, domain;
};
TunnelNaming tunnelNaming();
void setTunnelNaming(TunnelNaming naming);

// Where the aria2 set-up fetches its public BitTorrent tracker list: an HTTPS host (with an
// optional port) serving /best_aria2.txt, and the PEM file of the roots its certificate must
// chain to (empty: the system's roots).
struct TrackerListSource {
    std::string host, caFile;
};
TrackerListSource trackerListSource();
void setTrackerListSource(TrackerListSource source);

}  // namespace utils
