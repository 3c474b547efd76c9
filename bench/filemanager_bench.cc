// The file manager's listing of a large directory (target: 10,000 entries in at most 30 ms).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "filemanager/routes.h"

namespace {

// A directory of files, a tenth of them directories and a few links, as a download folder looks.
class BigDir {
public:
    // Of 1000 entries, 100 become directories, 9 links and 891 empty files. mkdtemp() writes the
    // final name over the X's, so the template has to be a writable array and not a pointer to a
    // literal.
    explicit BigDir(int entries) {
        char tmpl[] = "/tmp/filemanager-bench-XXXXXX";
        if (!::mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
        root_ = tmpl;
        std::filesystem::create_directory(root_ + "/big");
        for (int i = 0; i < entries; ++i) {
            std::string path = fmt::format("{}/big/Entry {:05d} Name.txt", root_, i);
            // Tested before the 97 rule, so entries that fit both, such as 0 and 970, are
            // directories.
            if (i % 10 == 0) {
                std::filesystem::create_directory(path);
            } else if (i % 97 == 0) {
                // The target is relative to the link's own directory and is entry 0, made as a
                // directory in the first turn, so the links resolve.
                std::filesystem::create_symlink("Entry 00000 Name.txt", path);
            } else {
                ::close(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            }
        }
    }
    ~BigDir() { std::filesystem::remove_all(root_); }
    const std::string& root() const { return root_; }

private:
    std::string root_;
};

void BM_ListDirectory(benchmark::State& state) {
    BigDir dir(static_cast<int>(state.range(0)));
    filemanager::Options opts;
    opts.dir = dir.root();
    auto form = platform::form::Form::fromQuery("dir=big");
    for (auto _ : state) {
        filemanager::Reply reply = filemanager::handleList(opts, form);
        // Without this an error reply would be timed as if it were a fast listing.
        if (reply.status != 200) state.SkipWithError("listing failed");
        benchmark::DoNotOptimize(reply.body.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListDirectory)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ListDirectorySearch(benchmark::State& state) {
    BigDir dir(static_cast<int>(state.range(0)));
    filemanager::Options opts;
    opts.dir = dir.root();
    // Differs from the Name.txt in each entry only in case, so how many entries match depends on
    // whether the search folds case.
    auto form = platform::form::Form::fromQuery("dir=big&search=name.TXT");
    for (auto _ : state) benchmark::DoNotOptimize(filemanager::handleList(opts, form).body.data());
}
BENCHMARK(BM_ListDirectorySearch)->Arg(10000)->Unit(benchmark::kMillisecond);

// The floor set by the kernel on this machine: reading the names and one lstat each, nothing else.
void BM_ReaddirAndStatOnly(benchmark::State& state) {
    BigDir dir(static_cast<int>(state.range(0)));
    const std::string path = dir.root() + "/big";
    for (auto _ : state) {
        DIR* d = ::opendir(path.c_str());
        size_t n = 0;
        while (dirent* e = ::readdir(d)) {
            struct stat st;
            // Adds 1 for each successful call. The names include . and .., so 1000 entries give
            // 1002; AT_SYMLINK_NOFOLLOW reads a link itself, not the directory behind it.
            n += ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
        }
        ::closedir(d);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ReaddirAndStatOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
