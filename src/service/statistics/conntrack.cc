/*
 * Reads the kernel's connection-tracking table over a netlink socket and hands usable flows to a
 * visitor. dump() sends one numbered request, then alternates poll and recv, while
 * decodeConntrackMessages walks each received buffer and decodeFlow turns a message into a
 * ConntrackFlow. open() must come before dump(), which fails on a closed connection. Cancellation,
 * a timeout or a failed receive closes the socket, so the next dump needs open() again. Flows are
 * visited as they arrive, so a dump that fails may already have delivered some.
 */
#include "service/statistics/conntrack.h"

#include <libnetfilter_conntrack/libnetfilter_conntrack.h>
#include <linux/netfilter/nfnetlink.h>
#include <linux/netfilter/nfnetlink_conntrack.h>
#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>

#include "platform/fd.h"

namespace service {
namespace {

using platform::errnoText;

platform::Error sysError(std::string_view what, int err) { return platform::errorf("{}: {}", what, errnoText(err)); }

struct CtDeleter {
    void operator()(nf_conntrack* ct) const { nfct_destroy(ct); }
};

// The caller must have checked that the attribute for this family is set, because the getters'
// results are used unchecked.
HostAddr addrOf(const nf_conntrack* ct, uint8_t family, nf_conntrack_attr attr4, nf_conntrack_attr attr6) {
    if (family == AF_INET) {
        uint32_t a = nfct_get_attr_u32(ct, attr4);
        return HostAddr::v4(&a);
    }
    return HostAddr::v6(nfct_get_attr(ct, attr6));
}

// The kernel sends counters only when conntrack accounting is on; a flow without them counts as 0
// bytes.
uint64_t bytesOf(const nf_conntrack* ct, nf_conntrack_attr attr) {
    return nfct_attr_is_set(ct, attr) > 0 ? nfct_get_attr_u64(ct, attr) : 0;
}

void decodeFlow(const nlmsghdr* nlh, const FlowVisitor& visit) {
    // A fresh record per message: the parser only adds the attributes it finds.
    std::unique_ptr<nf_conntrack, CtDeleter> ct(nfct_new());
    if (!ct || nfct_nlmsg_parse(nlh, ct.get()) < 0) return;
    if (nfct_attr_is_set(ct.get(), ATTR_ORIG_L3PROTO) <= 0) return;
    uint8_t family = nfct_get_attr_u8(ct.get(), ATTR_ORIG_L3PROTO);
    if (family != AF_INET && family != AF_INET6) return;
    // A flow lacking either end is dropped whole, since its bytes could not be credited to both
    // hosts.
    if (family == AF_INET
            ? nfct_attr_is_set(ct.get(), ATTR_ORIG_IPV4_SRC) <= 0 || nfct_attr_is_set(ct.get(), ATTR_ORIG_IPV4_DST) <= 0
            : nfct_attr_is_set(ct.get(), ATTR_ORIG_IPV6_SRC) <= 0 ||
                  nfct_attr_is_set(ct.get(), ATTR_ORIG_IPV6_DST) <= 0)
        return;
    visit(ConntrackFlow{addrOf(ct.get(), family, ATTR_ORIG_IPV4_SRC, ATTR_ORIG_IPV6_SRC),
                        addrOf(ct.get(), family, ATTR_ORIG_IPV4_DST, ATTR_ORIG_IPV6_DST),
                        bytesOf(ct.get(), ATTR_ORIG_COUNTER_BYTES), bytesOf(ct.get(), ATTR_REPL_COUNTER_BYTES)});
}

}  // namespace

platform::Result<bool> decodeConntrackMessages(std::string_view messages, uint32_t seq, const FlowVisitor& visit) {
    auto* nlh = reinterpret_cast<const nlmsghdr*>(messages.data());
    int left = static_cast<int>(messages.size());
    // NLMSG_OK compares the length with the header's unsigned field: it gets the length unsigned, once
    // it is known not to have run below zero (NLMSG_NEXT steps over padding the last message may lack).
    for (; left > 0 && NLMSG_OK(nlh, static_cast<unsigned>(left)); nlh = NLMSG_NEXT(nlh, left)) {
        // The number is tested before the type, so that a late end marker or error of an earlier
        // dump cannot end this one.
        if (nlh->nlmsg_seq != seq) continue;
        if (nlh->nlmsg_type == NLMSG_DONE) return true;
        if (nlh->nlmsg_type == NLMSG_ERROR) {
            auto* err = static_cast<const nlmsgerr*>(NLMSG_DATA(nlh));
            if (nlh->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return platform::fail("short netlink error message");
            // Netlink carries errors as negative errno values: -16 is turned back into 16 (EBUSY)
            // for the text. Zero is a plain acknowledgement and the walk goes on.
            if (err->error != 0) return platform::fail(sysError("conntrack dump", -err->error));
            continue;
        }
        if (NFNL_SUBSYS_ID(nlh->nlmsg_type) == NFNL_SUBSYS_CTNETLINK &&
            NFNL_MSG_TYPE(nlh->nlmsg_type) == IPCTNL_MSG_CT_NEW)
            decodeFlow(nlh, visit);
    }
    return false;
}

platform::Error NetlinkConntrack::open() {
    if (fd_ >= 0) return {};
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_NETFILTER);
    if (fd < 0) return sysError("socket", errno);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) < 0) {
        // Saved first, because close() may overwrite errno.
        int err = errno;
        ::close(fd);
        return sysError("bind", err);
    }
    // Stored only once bind has succeeded, so isOpen() never reports a half-made socket.
    fd_ = fd;
    return {};
}

void NetlinkConntrack::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

platform::Error NetlinkConntrack::dump(const platform::Context& ctx, const FlowVisitor& visit) {
    if (fd_ < 0) return platform::Error("conntrack connection is closed");
    struct {
        nlmsghdr header;
        nfgenmsg body;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(nfgenmsg));
    request.header.nlmsg_type = (NFNL_SUBSYS_CTNETLINK << 8) | IPCTNL_MSG_CT_GET;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    // A new number for each request lets the decoder tell this dump's answers from leftovers still
    // queued on the socket.
    request.header.nlmsg_seq = ++seq_;
    request.body.nfgen_family = AF_UNSPEC;  // both address families
    request.body.version = NFNETLINK_V0;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd_, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
        return sysError("send conntrack dump", errno);
    }

    auto deadline = platform::SteadyClock::now() + kDumpTimeout;
    // The earlier of the two limits wins: a context with 2 s left cuts the 5 s timeout to 2 s.
    if (auto d = ctx.deadline()) deadline = std::min(deadline, *d);
    std::string buf(64 * 1024, '\0');
    for (;;) {
        // Rounded up, so that 0.4 ms left becomes 1 and not 0, which would count as expired.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - platform::SteadyClock::now()).count();
        if (ctx.done()) {
            close();
            return ctx.err();
        }
        pollfd p{fd_, POLLIN, 0};
        // Waits last at most 100 ms, so the check of the context above runs again soon after a
        // cancellation. Once no time is left poll is skipped, so a steady stream of data cannot
        // outrun the deadline.
        int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 100))) : 0;
        if (ready < 0 && errno != EINTR) return sysError("poll", errno);
        if (ready <= 0) {
            if (left <= 0) {
                // The rest of this dump may still arrive: start the next one on a new connection.
                close();
                return platform::Error("conntrack dump timed out");
            }
            continue;
        }
        ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            int err = errno;
            close();  // ENOBUFS and the like leave the dump in pieces
            return sysError("receive conntrack dump", err);
        }
        // Only the n bytes just received are decoded; the rest of the buffer may hold messages of
        // an earlier receive.
        auto done = decodeConntrackMessages(std::string_view(buf.data(), static_cast<size_t>(n)), seq_, visit);
        if (!done) {
            close();
            return done.error();
        }
        // False means the end marker has not come yet, so the loop receives the next part.
        if (*done) return {};
    }
}

}  // namespace service
