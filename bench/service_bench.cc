// The service's own hot paths: one LAN sampler pass over a large
// connection-tracking table (decoding the netlink answer included), a vendor
// lookup, and loading the vendor file.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <endian.h>
#include <libnetfilter_conntrack/libnetfilter_conntrack.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_conntrack.h>
#include <linux/netlink.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lib/logger/logger.h"
#include "service/statistics/conntrack.h"
#include "service/statistics/lan_stats.h"
#include "service/statistics/manuf.h"

namespace {

constexpr int kFlows = 50000;
constexpr int kLanHosts = 200;
constexpr int kPeers = 20000;
constexpr uint32_t kSeq = 7;

// The length field counts the header and the data but not the padding, which resize() adds as zero
// bytes: 5 bytes of data give a length of 9 and take 12.
void putAttr(std::string& msg, uint16_t type, const void* data, size_t len) {
    nlattr a{static_cast<uint16_t>(NLA_HDRLEN + len), type};
    msg.append(reinterpret_cast<const char*>(&a), sizeof a);
    msg.append(static_cast<const char*>(data), len);
    msg.resize(NLA_ALIGN(msg.size()));
}

// Conntrack counters travel big-endian. The two inner attributes take 12 bytes each, so the nested
// one has a length of 28.
void putCounters(std::string& msg, uint16_t type, uint64_t packets, uint64_t bytes) {
    std::string inner;
    uint64_t p = htobe64(packets), b = htobe64(bytes);
    putAttr(inner, CTA_COUNTERS_PACKETS, &p, sizeof p);
    putAttr(inner, CTA_COUNTERS_BYTES, &b, sizeof b);
    putAttr(msg, type | NLA_F_NESTED, inner.data(), inner.size());
}

// One flow as the kernel sends it in a dump: tuples by the library, counters by hand.
std::string flowMessage(nf_conntrack* ct, int i) {
    nfct_set_attr_u8(ct, ATTR_L3PROTO, AF_INET);
    nfct_set_attr_u32(ct, ATTR_IPV4_SRC, htonl(0xC0A80100u + static_cast<uint32_t>(i % kLanHosts) + 1));
    nfct_set_attr_u32(ct, ATTR_IPV4_DST, htonl(0x01000000u + static_cast<uint32_t>(i % kPeers)));
    nfct_set_attr_u8(ct, ATTR_L4PROTO, IPPROTO_TCP);
    // The largest port is 59999, which fits 16 bits; with 50000 flows each gets a port of its own,
    // so no two flows share a tuple.
    nfct_set_attr_u16(ct, ATTR_PORT_SRC, htons(static_cast<uint16_t>(10000 + i % 50000)));
    nfct_set_attr_u16(ct, ATTR_PORT_DST, htons(443));
    std::vector<char> buf(4096);
    auto* nlh = reinterpret_cast<nlmsghdr*>(buf.data());
    // nfct_nlmsg_build() appends behind the current length, so it must already cover the two
    // headers, 20 bytes.
    nlh->nlmsg_len = NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(nfgenmsg));
    nlh->nlmsg_type = (NFNL_SUBSYS_CTNETLINK << 8) | IPCTNL_MSG_CT_NEW;
    nlh->nlmsg_flags = NLM_F_MULTI;
    nlh->nlmsg_seq = kSeq;
    reinterpret_cast<nfgenmsg*>(buf.data() + NLMSG_HDRLEN)->nfgen_family = AF_INET;
    nfct_nlmsg_build(nlh, ct);
    std::string msg(buf.data(), nlh->nlmsg_len);
    putCounters(msg, CTA_COUNTERS_ORIG, 10, 1000u + static_cast<uint64_t>(i));
    putCounters(msg, CTA_COUNTERS_REPLY, 20, 20000u + static_cast<uint64_t>(i));
    // The counters were added to the string after the library set the length, so it has to be set
    // again once they are all in; otherwise a reader would stop before them.
    reinterpret_cast<nlmsghdr*>(msg.data())->nlmsg_len = static_cast<uint32_t>(msg.size());
    return msg;
}

// A dump of kFlows flows in receive-sized pieces, ending with NLMSG_DONE.
std::vector<std::string> syntheticDump() {
    std::vector<std::string> pieces(1);
    nf_conntrack* ct = nfct_new();
    for (int i = 0; i < kFlows; ++i) {
        // Checked between messages, so no message is split; a piece may pass 60000 by at most one
        // message.
        if (pieces.back().size() > 60000) pieces.emplace_back();
        pieces.back() += flowMessage(ct, i);
    }
    nfct_destroy(ct);
    nlmsghdr done{NLMSG_LENGTH(sizeof(int)), NLMSG_DONE, NLM_F_MULTI, kSeq, 0};
    pieces.back().append(reinterpret_cast<const char*>(&done), sizeof done);
    pieces.back().append(sizeof(int), '\0');
    return pieces;
}

// Stands in for the kernel: dump() runs the stored pieces through the service's decoder, so each
// pass pays for decoding but not for a socket. The pieces are built once with the object, before
// timing starts.
class ReplayedConntrack : public service::ConntrackSource {
public:
    platform::Error open() override { return {}; }
    void close() override {}
    bool isOpen() const override { return true; }
    platform::Error dump(const platform::Context&, const service::FlowVisitor& visit) override {
        for (const auto& piece : pieces_) {
            auto done = service::decodeConntrackMessages(piece, kSeq, visit);
            if (!done) return done.error();
        }
        return {};
    }

private:
    std::vector<std::string> pieces_ = syntheticDump();
};

// Returns the stamp taken at construction, so no time passes between ticks.
class FrozenClock : public service::SamplerClock {
public:
    service::Stamp now() override { return stamp_; }

private:
    service::Stamp stamp_{platform::SteadyClock::now(), std::chrono::system_clock::now()};
};

void BM_LanPass50kFlows(benchmark::State& state) {
    FrozenClock clock;
    auto log = logger::New(nullptr);
    service::LanSampler sampler(clock, *log, std::make_unique<ReplayedConntrack>());
    sampler.wake(platform::Context::background());  // the first pass adds every host
    for (auto _ : state) sampler.tick(platform::Context::background());
    state.counters["hosts"] = static_cast<double>(sampler.hostCount());
    state.SetItemsProcessed(state.iterations() * kFlows);
}
BENCHMARK(BM_LanPass50kFlows)->Unit(benchmark::kMillisecond);

// The multiplication wraps at 32 bits and scatters the prefixes. Row 1 gives 9E:37:79 as a plain
// line; row 5, like each fifth row, gives a 28-bit prefix, 17:15:60:50:00:00/28, whose last digit
// is the low four bits of p.
std::string vendorFile(int lines) {
    std::string text;
    char line[64];
    for (int i = 0; i < lines; ++i) {
        uint32_t p = static_cast<uint32_t>(i) * 2654435761u;
        if (i % 5 == 0)
            std::snprintf(line, sizeof line, "%02X:%02X:%02X:%X0:00:00/28\tVendor %d\n", p >> 24, (p >> 16) & 0xFF,
                          (p >> 8) & 0xFF, p & 0xF, i);
        else
            std::snprintf(line, sizeof line, "%02X:%02X:%02X\tVendor %d\tVendor %d Long Name\n", p >> 24,
                          (p >> 16) & 0xFF, (p >> 8) & 0xFF, i, i);
        text += line;
    }
    return text;
}

class VendorFile {
public:
    VendorFile() {
        char tmpl[] = "/tmp/tv-manuf-XXXXXX";
        int fd = ::mkstemp(tmpl);
        ::close(fd);
        path_ = tmpl;
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before anyone reads it.
        std::ofstream(path_) << vendorFile(50000);
    }
    ~VendorFile() { ::unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void BM_ManufLoad50kLines(benchmark::State& state) {
    VendorFile file;
    for (auto _ : state) {
        service::ManufTable table;
        service::loadManufFile(file.path(), table);
        benchmark::DoNotOptimize(table.size());
    }
}
BENCHMARK(BM_ManufLoad50kLines)->Unit(benchmark::kMillisecond);

void BM_ManufLookup(benchmark::State& state) {
    VendorFile file;
    service::ManufTable table;
    service::loadManufFile(file.path(), table);
    // The second starts with the prefix of row 1 in vendorFile(); the modulus below has to match
    // the number of addresses.
    const char* macs[] = {"00:1b:c5:00:00:12", "9E:37:79:B1:00:00", "70:B3:D5:0F:FF:FF", "ff:ff:ff:ff:ff:ff"};
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(table.search(macs[i++ % 4]));
}
BENCHMARK(BM_ManufLookup);

}  // namespace

BENCHMARK_MAIN();
