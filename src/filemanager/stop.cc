#include "filemanager/stop.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "filemanager/file_system.h"
#include "platform/atomic_file.h"

namespace filemanager {
namespace {

// Kernel file systems: none holds a file we wrote, and walking them (every
// process in /proc) would cost far more than the rest.
bool isKernelFileSystem(int dirFd) {
    struct statfs fs;
    if (::fstatfs(dirFd, &fs) != 0) return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case DEVPTS_SUPER_MAGIC:
        case BPF_FS_MAGIC:
        case PSTOREFS_MAGIC:
        case EFIVARFS_MAGIC:
            return true;
        default:
            break;
    }
    struct statvfs vfs;
    return ::fstatvfs(dirFd, &vfs) != 0 || (vfs.f_flag & ST_RDONLY) != 0;
}

bool writerGone(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

void removeLeftBelow(int dirFd) {
    if (isKernelFileSystem(dirFd)) return;
    auto names = readDirNames(dirFd);
    if (!names) return;
    for (size_t i = 0; i < names->size(); ++i) {
        const char* name = names->cString(i);
        struct stat st;
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            UniqueFd sub(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub) removeLeftBelow(sub.get());
            continue;
        }
        auto writer = platform::replacementWriter((*names)[i]);
        if (S_ISREG(st.st_mode) && writer && writerGone(*writer)) ::unlinkat(dirFd, name, 0);
    }
}

}  // namespace

void stopOnSignals(const std::string& socketPath) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Blocked in every thread started after this; taken by the waiter alone.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Runs for the rest of the process, which it ends itself.
    std::thread([set, socketPath] {
        int sig = 0;
        while (sigwait(&set, &sig) != 0) {
        }
        platform::removeTempFilesForExit();
        if (!socketPath.empty()) {
            ::unlink(socketPath.c_str());
            std::_Exit(0);
        }
        ::signal(sig, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        ::raise(sig);
        std::_Exit(128 + sig);  // not reached: the signal ends the process
    }).detach();
}

void removeLeftTemporaries(const std::string& root) {
    UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) removeLeftBelow(fd.get());
}

}  // namespace filemanager
