// Parse throughput on a generated 1 MB configuration (target: 50 MB/s or
// more) and the cost of a read served from the cache.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "uci/parser.h"
#include "uci/tree.h"

namespace {

// A file as the tool writes it: named and unnamed sections, options and lists.
std::string generate(size_t bytes) {
    std::string out;
    for (size_t i = 0; out.size() < bytes; ++i) {
        if (i % 3 == 0) {
            out += fmt::format("\nconfig rule\n\toption name 'Allow-{}'\n\toption src 'wan'\n", i);
        } else {
            out += fmt::format("\nconfig interface 'if{}'\n\toption proto 'static'\n", i);
        }
        out += fmt::format("\toption ipaddr '10.{}.{}.1'\n\toption netmask '255.255.255.0'\n", i / 256 % 256, i % 256);
        out += "\tlist dns '1.1.1.1'\n\tlist dns '8.8.8.8'\n\toption enabled 1\n";
    }
    return out + "\n";
}

void BM_Parse1MB(benchmark::State& state) {
    const std::string text = generate(1 << 20);
    for (auto _ : state) {
        auto c = uci::parse("bench", text);
        if (!c) state.SkipWithError(c.error().message().c_str());
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Parse1MB)->Unit(benchmark::kMillisecond);

// A typical package (a few dozen sections) already in the cache.
void BM_CachedGet(benchmark::State& state) {
    auto dir = std::filesystem::temp_directory_path() / fmt::format("uci-bench-{}", ::getpid());
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "network") << generate(4096);
    auto tree = uci::NewTree(dir.string());
    if (!tree->Get("network", "if10", "ipaddr")) state.SkipWithError("fixture did not load");
    for (auto _ : state) {
        auto v = tree->Get("network", "if10", "ipaddr");
        benchmark::DoNotOptimize(v);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_CachedGet);

}  // namespace

BENCHMARK_MAIN();
