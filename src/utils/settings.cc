#include "utils/settings.h"

#include <mutex>

namespace utils {
namespace {

struct Settings {
    std::mutex mu;
    std::string addressEchoHost = "echo.orvaneos.net";
};

Settings& settings() {
    static Settings s;
    return s;
}

}  // namespace

std::string addressEchoHost() {
    std::lock_guard lock(settings().mu);
    return settings().addressEchoHost;
}

void setAddressEchoHost(std::string host) {
    std::lock_guard lock(settings().mu);
    settings().addressEchoHost = std::move(host);
}

}  // namespace utils
