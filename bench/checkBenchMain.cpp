// Proves the shared main fails a program in which one benchmark reported an error while the others
// ran: CTest expects exit status 1 and the failing benchmark named on stderr.
#include <benchmark/benchmark.h>

namespace {

void Works(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(Works);

void Fails(benchmark::State& state)
{
    for (auto _ : state) {
        state.SkipWithError("deliberate failure");
        break;
    }
}
BENCHMARK(Fails);

}  // namespace
