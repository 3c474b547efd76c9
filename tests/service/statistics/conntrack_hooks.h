// Turns connection tracking on in the current network namespace. The kernel
// tracks flows there only once a ruleset asks for them, so this installs the
// smallest such ruleset: one nftables rule that reads a flow's state. Spoken
// over netlink directly, so no firewall tool is needed (or reached).
#pragma once

#include <arpa/inet.h>
#include <linux/netfilter.h>
#include <linux/netfilter/nf_tables.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fd.h"

namespace servicetest {

// Packs netfilter netlink messages into one buffer, sends them as a single batch and reads the
// kernel's acknowledgements. begin() and nest() write a header and return its offset; end() and
// endNest() fill in the length once the content is there, so inner nests must be closed before
// outer ones and a message ended before the next begins. Offsets are used because growing the
// buffer can move its bytes. enableConntrackHooks() adds table, chain and rule in that order, as
// each refers to the one before.
class NetlinkMessages {
public:
    size_t begin(uint16_t type, uint16_t flags, uint8_t family, uint16_t resId = 0) {
        size_t at = buf_.size();
        nlmsghdr h{};
        h.nlmsg_type = type;
        h.nlmsg_flags = NLM_F_REQUEST | flags;
        // Numbering starts at 1 with the batch's opening message, so table, chain and rule are 2,
        // 3 and 4, and an error reading "message 3" is about the chain.
        h.nlmsg_seq = ++seq_;
        nfgenmsg g{};
        g.nfgen_family = family;
        g.version = NFNETLINK_V0;
        g.res_id = htons(resId);
        append(&h, sizeof h);
        append(&g, sizeof g);
        return at;
    }
    void end(size_t at) { header(at)->nlmsg_len = static_cast<uint32_t>(buf_.size() - at); }
    void attr(uint16_t type, const void* data, size_t len) {
        // The length counts the header and the data but not the padding: "tvtest" with its
        // terminator is 7 bytes, giving 11, and the resize below pads the buffer to 12 with zeros.
        nlattr a{static_cast<uint16_t>(NLA_HDRLEN + len), type};
        append(&a, sizeof a);
        append(data, len);
        buf_.resize(NLA_ALIGN(buf_.size()));
    }
    // The extra byte sends the terminating zero along with the text.
    void str(uint16_t type, const std::string& s) { attr(type, s.c_str(), s.size() + 1); }
    // nf_tables expects its integer attributes in network byte order.
    void be32(uint16_t type, uint32_t v) {
        v = htonl(v);
        attr(type, &v, sizeof v);
    }
    // Writes a header with length 0 as a placeholder; endNest() must be given the returned offset
    // to complete it.
    size_t nest(uint16_t type) {
        size_t at = buf_.size();
        nlattr a{0, static_cast<uint16_t>(type | NLA_F_NESTED)};
        append(&a, sizeof a);
        return at;
    }
    void endNest(size_t at) {
        nlattr a;
        std::memcpy(&a, buf_.data() + at, sizeof a);
        a.nla_len = static_cast<uint16_t>(buf_.size() - at);
        std::memcpy(buf_.data() + at, &a, sizeof a);
    }
    const std::vector<char>& bytes() const { return buf_; }

private:
    void append(const void* p, size_t n) {
        auto* c = static_cast<const char*>(p);
        buf_.insert(buf_.end(), c, c + n);
    }
    // The pointer holds only until the next append, which may reallocate the buffer.
    nlmsghdr* header(size_t at) { return reinterpret_cast<nlmsghdr*>(buf_.data() + at); }

    std::vector<char> buf_;
    uint32_t seq_ = 0;
};

// Empty on success, else why it failed.
inline std::string enableConntrackHooks() {
    // A netfilter message type has the subsystem in its high byte and the message number in its
    // low byte.
    constexpr uint16_t kNft = NFNL_SUBSYS_NFTABLES << 8;
    const std::string table = "tvtest", chain = "out";
    NetlinkMessages m;
    // The begin and end messages make the kernel apply everything between them as one transaction;
    // they name their subsystem in the resource id.
    m.end(m.begin(NFNL_MSG_BATCH_BEGIN, 0, AF_UNSPEC, NFNL_SUBSYS_NFTABLES));

    size_t msg = m.begin(kNft | NFT_MSG_NEWTABLE, NLM_F_CREATE | NLM_F_ACK, NFPROTO_INET);
    m.str(NFTA_TABLE_NAME, table);
    m.end(msg);

    msg = m.begin(kNft | NFT_MSG_NEWCHAIN, NLM_F_CREATE | NLM_F_ACK, NFPROTO_INET);
    m.str(NFTA_CHAIN_TABLE, table);
    m.str(NFTA_CHAIN_NAME, chain);
    size_t hook = m.nest(NFTA_CHAIN_HOOK);
    m.be32(NFTA_HOOK_HOOKNUM, NF_INET_LOCAL_OUT);
    m.be32(NFTA_HOOK_PRIORITY, 0);
    m.endNest(hook);
    m.str(NFTA_CHAIN_TYPE, "filter");
    m.end(msg);

    msg = m.begin(kNft | NFT_MSG_NEWRULE, NLM_F_CREATE | NLM_F_APPEND | NLM_F_ACK, NFPROTO_INET);
    m.str(NFTA_RULE_TABLE, table);
    m.str(NFTA_RULE_CHAIN, chain);
    size_t exprs = m.nest(NFTA_RULE_EXPRESSIONS);
    // The rule's single expression loads the flow state into a register. It gives no verdict, so
    // packets go on as before.
    size_t elem = m.nest(NFTA_LIST_ELEM);
    m.str(NFTA_EXPR_NAME, "ct");
    size_t data = m.nest(NFTA_EXPR_DATA);
    m.be32(NFTA_CT_KEY, NFT_CT_STATE);
    m.be32(NFTA_CT_DREG, NFT_REG_1);
    m.endNest(data);
    m.endNest(elem);
    m.endNest(exprs);
    m.end(msg);

    m.end(m.begin(NFNL_MSG_BATCH_END, 0, AF_UNSPEC, NFNL_SUBSYS_NFTABLES));

    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_NETFILTER);
    if (fd < 0) return "socket: " + platform::errnoText(errno);
    // A missing acknowledgement becomes a "receive" error after two seconds instead of blocking
    // the test for good.
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    std::string failure;
    if (::sendto(fd, m.bytes().data(), m.bytes().size(), 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        failure = "send: " + platform::errnoText(errno);
    // One acknowledgement per table, chain and rule.
    for (int acks = 0; failure.empty() && acks < 3;) {
        char buf[8192];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0) {
            failure = "receive: " + platform::errnoText(errno);
            break;
        }
        int left = static_cast<int>(n);
        // One receive may return several messages, so the whole buffer is walked.
        for (auto* h = reinterpret_cast<nlmsghdr*>(buf); left > 0 && NLMSG_OK(h, static_cast<unsigned>(left));
             h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_type != NLMSG_ERROR) continue;
            // An acknowledgement is an error message whose code is 0; a real failure carries a
            // negative errno, hence the sign change below.
            int err = static_cast<nlmsgerr*>(NLMSG_DATA(h))->error;
            if (err != 0) failure = "message " + std::to_string(h->nlmsg_seq) + ": " + platform::errnoText(-err);
            ++acks;
        }
    }
    ::close(fd);
    return failure;
}

}  // namespace servicetest
