// Making the whole sample data set in memory, once per iteration: the set
// must take well under two seconds on one core.
#include "tools/sampledata/SampleData.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SampleDataSet(benchmark::State& state) {
    int64_t bytes = 0;
    for (auto _ : state) {
        const std::vector<SampleFile> files = sampleDataSet();
        for (const SampleFile& f : files) bytes += static_cast<int64_t>(f.bytes.size());
        benchmark::DoNotOptimize(files.data());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_SampleDataSet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
