/*
 * Runs a command with its input and output on pipes and turns its exit into an Error. One poll
 * loop serves the pipes, the cancellation and the exit together, so none of them can hold up the
 * others. It goes on until the process is reaped, and a short drain then takes what is left in the
 * pipes. Cancelling the context only writes to an eventfd; the loop itself does the killing.
 * Callers reach the executor through current, which a ScopedExecutor redirects while it lives.
 */
#include "platform/exec/exec.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/fd.h"

extern char** environ;

namespace platform::exec {
namespace {

// After the process has exited, what is left in its pipes is read, but a
// background child that still holds a pipe open must not hold the caller.
constexpr int kDrainAfterExitMs = 50;

using Fd = UniqueFd;

bool makePipe(Fd& readEnd, Fd& writeEnd) {
    int p[2];
    // Close-on-exec keeps these ends out of every child; the copies that dup2 puts on 0, 1 and 2
    // do not carry the flag.
    if (::pipe2(p, O_CLOEXEC) != 0) return false;
    readEnd = Fd(p[0]);
    writeEnd = Fd(p[1]);
    return true;
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Reads what is available; false at end of file or on error.
bool readSome(Fd& fd, std::string& into) {
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n > 0) {
            into.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return true;
        // Closing the descriptor takes it out of the poll sets and lets the drain loop finish
        // early.
        fd.reset();
        return false;
    }
}

Error startError(const std::string& name, int err) {
    // Only a name without a slash is searched for in PATH, so `foo` gets the search message and
    // `./foo` the system's error text.
    if (err == ENOENT && name.find('/') == std::string::npos)
        return errorf("exec: \"{}\": executable file not found in $PATH", name);
    return errorf("fork/exec {}: {}", name, errnoText(err));
}

class RealExecutor : public Executor {
public:
    Output run(const Context& ctx, const Command& cmd) override;
};

Output RealExecutor::run(const Context& ctx, const Command& cmd) {
    // Without this, a child that exits before reading its input would end this whole process on
    // the next write. Ignored, the write fails with EPIPE and the loop closes the pipe.
    static const bool sigpipeIgnored = [] { return ::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)sigpipeIgnored;
    Output result;
    if (cmd.argv.empty()) {
        result.error = Error("exec: no command");
        return result;
    }
    if (ctx.done()) {
        result.error = ctx.err();
        return result;
    }

    Fd inRead, inWrite, outRead, outWrite, errRead, errWrite;
    // With mergeOutput, errRead and errWrite stay empty and the child's 2 goes to the output pipe,
    // so result.err remains empty.
    bool pipesOk = makePipe(outRead, outWrite) && (cmd.mergeOutput || makePipe(errRead, errWrite));
    if (!cmd.input.empty())
        pipesOk = pipesOk && makePipe(inRead, inWrite);
    else
        inRead = Fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!pipesOk || !inRead) {
        result.error = errorf("exec: {}", errnoText(errno));
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inRead.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, cmd.mergeOutput ? outWrite.get() : errWrite.get(), 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);  // undo our ignored SIGPIPE in the child
    // A blocked signal stays blocked across exec, so the calling thread's mask is cleared for the
    // child.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    for (const auto& a : cmd.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The error number is the return value here, not errno.
    int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The child's ends must be closed here: while this process holds a write end, the matching
    // read end never reaches end of file.
    inRead.reset();
    outWrite.reset();
    errWrite.reset();
    if (rc != 0) {
        result.error = startError(cmd.argv[0], rc);
        return result;
    }

    Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    // If the context ended since the check above, the callback runs at once and the first poll
    // finds the eventfd readable. The hook is declared after wake, so it is released first and the
    // callback cannot write to a closed descriptor.
    CancelHook hook = ctx.onCancel([fd = wake.get()] {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
    });
    // readSome reads until EAGAIN, and the input may be larger than the room in its pipe; a
    // blocking descriptor would stall the loop in either case.
    setNonBlocking(outRead.get());
    if (errRead) setNonBlocking(errRead.get());
    if (inWrite) setNonBlocking(inWrite.get());

    size_t written = 0;
    bool exited = false, killed = false;
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the process runs, which leaves exited false.
    auto reap = [&](int flags) {
        pid_t r;
        do r = ::waitpid(pid, &status, flags);
        while (r < 0 && errno == EINTR);
        if (r == pid) exited = true;
    };
    while (!exited) {
        std::array<pollfd, 5> fds{};
        size_t n = 0;
        // Closed descriptors are left out and later entries move up, so events are matched by
        // descriptor below, not by position.
        auto add = [&](const Fd& fd, short events) {
            if (fd) fds[n++] = pollfd{fd.get(), events, 0};
        };
        add(outRead, POLLIN);
        add(errRead, POLLIN);
        add(inWrite, POLLOUT);
        add(wake, POLLIN);
        add(pidfd, POLLIN);
        // Without a pidfd the exit is noticed by polling waitpid.
        int timeout = pidfd ? -1 : 20;
        if (::poll(fds.data(), n, timeout) < 0 && errno != EINTR) break;
        for (size_t i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            int fd = fds[i].fd;
            if (fd == outRead.get()) {
                readSome(outRead, result.out);
            } else if (fd == errRead.get()) {
                readSome(errRead, result.err);
            } else if (fd == inWrite.get()) {
                // A short write resumes where it stopped: of 100000 bytes, 65536 taken now leave
                // 34464 for a later round. Closing after the last byte gives the child its end of
                // file; a failed write drops the rest without an error.
                ssize_t w = ::write(fd, cmd.input.data() + written, cmd.input.size() - written);
                if (w > 0) written += static_cast<size_t>(w);
                if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == cmd.input.size()) inWrite.reset();
            } else if (fd == wake.get() && !killed) {
                ::kill(pid, SIGKILL);
                // The loop keeps running after the kill, since the process must still be reaped.
                killed = true;
                hook.release();  // the callback may still be returning from its write
                wake.reset();
            }
        }
        reap(WNOHANG);
    }
    // Only a failed poll gets here with the process unreaped; the blocking wait sets status and
    // leaves no zombie.
    if (!exited) reap(0);
    inWrite.reset();

    // Everything the process wrote is in the pipes by now; take it, then stop
    // waiting for anyone else who may still hold the write ends.
    auto until = SteadyClock::now() + std::chrono::milliseconds(kDrainAfterExitMs);
    // One deadline covers all rounds: if the first poll takes 30 ms, the next waits at most 20.
    // The loop ends sooner once both pipes are at end of file.
    while (outRead || errRead) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now()).count();
        if (left <= 0) break;
        std::array<pollfd, 2> fds{};
        size_t n = 0;
        if (outRead) fds[n++] = pollfd{outRead.get(), POLLIN, 0};
        if (errRead) fds[n++] = pollfd{errRead.get(), POLLIN, 0};
        if (::poll(fds.data(), n, static_cast<int>(left)) <= 0) break;
        for (size_t i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == outRead.get())
                readSome(outRead, result.out);
            else
                readSome(errRead, result.err);
        }
    }

    // A process killed by a cancellation is reported here as `signal: killed`, not as the
    // context's error.
    if (WIFSIGNALED(status))
        result.error = Error(std::make_shared<ExitError>(-1, WTERMSIG(status)));
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        result.error = Error(std::make_shared<ExitError>(WEXITSTATUS(status), 0));
    return result;
}

RealExecutor& realExecutor() {
    static RealExecutor e;
    return e;
}

// Borrowed, not owned; null selects the real executor.
std::atomic<Executor*> installed{nullptr};

}  // namespace

std::string ExitError::message() const {
    if (signal_ != 0) return "signal: " + signalName(signal_);
    return "exit status " + std::to_string(status_);
}

std::string signalName(int sig) {
    switch (sig) {
        case SIGHUP:
            return "hangup";
        case SIGINT:
            return "interrupt";
        case SIGQUIT:
            return "quit";
        case SIGILL:
            return "illegal instruction";
        case SIGTRAP:
            return "trace/breakpoint trap";
        case SIGABRT:
            return "aborted";
        case SIGBUS:
            return "bus error";
        case SIGFPE:
            return "floating point exception";
        case SIGKILL:
            return "killed";
        case SIGUSR1:
            return "user defined signal 1";
        case SIGSEGV:
            return "segmentation fault";
        case SIGUSR2:
            return "user defined signal 2";
        case SIGPIPE:
            return "broken pipe";
        case SIGALRM:
            return "alarm clock";
        case SIGTERM:
            return "terminated";
        default:
            return "signal " + std::to_string(sig);
    }
}

Executor& current() {
    Executor* e = installed.load();
    return e ? *e : realExecutor();
}

// Scopes nest by restoring what they found, so they must end in reverse order. The change applies
// to all threads, and `e` must outlive its use.
ScopedExecutor::ScopedExecutor(Executor& e) : previous_(installed.exchange(&e)) {}
ScopedExecutor::~ScopedExecutor() { installed.store(previous_); }

}  // namespace platform::exec
