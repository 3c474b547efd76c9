#include "cmd/tarnvale/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace cmd {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The handler's only way out: a write to the watcher's pipe, which is async-signal-safe.
std::atomic<int> signalPipe{-1};

void onSignal(int sig) {
    int saved = errno;
    char byte = static_cast<char>(sig);
    if (int fd = signalPipe.load(); fd >= 0) {
        [[maybe_unused]] auto n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

StopSignals::StopSignals(std::function<void()> stop) : stop_(std::move(stop)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;  // no orderly end then; the defaults stay
    read_ = platform::UniqueFd(fds[0]);
    write_ = platform::UniqueFd(fds[1]);
    signalPipe.store(write_.get());
    watcher_ = std::thread([this] { watch(); });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_RESETHAND;  // the second signal finds the default again
    for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
}

StopSignals::~StopSignals() {
    if (!watcher_.joinable()) return;
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) ::sigaction(sig, &sa, nullptr);
    signalPipe.store(-1);
    char end = 0;
    [[maybe_unused]] auto n = ::write(write_.get(), &end, 1);
    watcher_.join();
}

void StopSignals::watch() {
    char byte = 0;
    ssize_t n;
    do {
        n = ::read(read_.get(), &byte, 1);
    } while (n < 0 && errno == EINTR);
    if (n == 1 && byte != 0) stop_();
}

}  // namespace cmd
