// What one shell run costs next to one direct start: the floor under every runner call.
#include <benchmark/benchmark.h>

#include "platform/exec/exec.h"
#include "utils/batch.h"

namespace {

void BM_BatchRunTrue(benchmark::State& state) {
    for (auto _ : state) {
        platform::Error err = utils::BatchRun(platform::Context::background(), {"true"}, 0);
        if (err) state.SkipWithError(err.message().c_str());
    }
}
BENCHMARK(BM_BatchRunTrue)->Unit(benchmark::kMillisecond);

void BM_ArgvStartTrue(benchmark::State& state) {
    for (auto _ : state) {
        auto out = platform::exec::run(platform::Context::background(), platform::exec::Command::args({"true"}));
        if (out.error) state.SkipWithError(out.error.message().c_str());
    }
}
BENCHMARK(BM_ArgvStartTrue)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
