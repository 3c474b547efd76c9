/*
 * Runs a program on a pseudo-terminal and gathers what it prints into one growing transcript.
 * spawn() forks and hands the terminal side to the child, after which readSome() is the one place
 * that reads the master; expect() and drain() loop over it until a deadline. wait() reaps the
 * child and clears child_, which tells the destructor that nothing is left to kill.
 */
#include "support/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

Pty::Pty() {
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    master_ = platform::UniqueFd(master);
    slave_ = platform::UniqueFd(slave);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
}

Pty::~Pty() {
    if (child_ > 0 && wait(std::chrono::milliseconds(0)) == -1) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
    }
}

bool Pty::spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) return false;
    // setsid() comes first because only a session leader without a controlling terminal can
    // acquire one with TIOCSCTTY.
    if (pid == 0) {
        ::setsid();
        ::ioctl(slave_.get(), TIOCSCTTY, 0);
        // The copies made by dup2 lack the close-on-exec flag, so they survive execvp while the
        // original descriptors close.
        for (int fd = 0; fd < 3; ++fd) ::dup2(slave_.get(), fd);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    child_ = pid;
    // Only the child holds the terminal now, so its end reads as the end of the output.
    slave_.reset();
    return true;
}

int Pty::wait(std::chrono::milliseconds limit) {
    int status = 0;
    pid_t done = 0;
    eventually([&] { return (done = ::waitpid(child_, &status, WNOHANG)) != 0; }, limit);
    // Zero means still running and -1 a failed waitpid; both report -1 and leave child_ set.
    if (done != child_) return -1;
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool Pty::readSome(std::chrono::milliseconds limit) {
    pollfd p{master_.get(), POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(limit.count()));
    if (n <= 0) return false;
    char buf[4096];
    ssize_t got = ::read(master_.get(), buf, sizeof buf);
    if (got <= 0) return false;  // EIO once every holder of the terminal side has closed it
    transcript_.append(buf, static_cast<size_t>(got));
    return true;
}

bool Pty::expect(std::string_view text, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The search precedes any read, so text already received matches at once. After finding
        // "ab" at 10, mark_ is 12 and the same output cannot match twice.
        if (size_t at = transcript_.find(text, mark_); at != std::string::npos) {
            mark_ = at + text.size();
            return true;
        }
        // Recomputed each round so that many small reads share one limit.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readSome(left)) return false;
    }
}

void Pty::send(std::string_view keys) { (void)platform::writeAll(master_.get(), keys); }

void Pty::drain(std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readSome(left)) return;
    }
}

}  // namespace testsupport
