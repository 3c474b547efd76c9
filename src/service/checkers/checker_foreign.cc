/*
 * Answers from stored values under the lock and leaves the slow work to a background check.
 * GetStatus asks the cache whether a check is due; doCheck then dials, looks up the address and
 * counts devices, and stores the three results together.
 */
#include "service/checkers/checker_foreign.h"

#include "service/network/network_devices.h"
#include "utils/ddns_ip.h"
#include "utils/settings.h"

namespace service {

ForeignChecker::ForeignChecker(Dialer dialer, CheckClock now) : dialer_(std::move(dialer)), now_(std::move(now)) {}

ForeignChecker::Status ForeignChecker::GetStatus(const platform::net::Client& client) {
    Status answer;
    bool start;
    {
        std::lock_guard lock(mu_);
        answer.publicIPv4 = publicIPv4_;
        answer.countDevice = countDevice_;
        start = cache_.admit(now_(), true);
        answer.status = cache_.status;
    }
    // The client is captured by copy because the check goes on after this call has returned.
    if (start) task_.start([this, client](const platform::Context& ctx) { doCheck(ctx, client); });
    return answer;
}

void ForeignChecker::doCheck(const platform::Context& ctx, const platform::net::Client& client) {
    bool reached = !dialTLS(ctx, utils::foreignTarget(), dialer_);
    std::string address = utils::GetDDNSIP(client);
    auto devices = NetworkDeviceList(ctx);
    int count = devices ? static_cast<int>(devices->Result->Devices.size()) : 0;
    // Locked only after the network work, so a status request does not wait for it here.
    std::lock_guard lock(mu_);
    cache_.settle(now_(), reached ? netSuccess : netFailed);
    publicIPv4_ = std::move(address);
    countDevice_ = count;
}

}  // namespace service
