// The final distance of every target of a reaching benchmark, and the counters that describe
// them: the share reached within the tolerance, the median, the 90th percentile and the largest.
#ifndef TARN_BENCH_DISTANCES_H
#define TARN_BENCH_DISTANCES_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

struct BenchDistances {
    std::vector<double> last;  // per target; negative until the target was tried
    double reached;

    BenchDistances(int targets, double tolerance)
        : last(static_cast<size_t>(targets), -1.0), reached(tolerance)
    {
    }

    void report(benchmark::State& state) const
    {
        std::vector<double> seen;
        for (double d : last)
            if (d >= 0.0)
                seen.push_back(d);
        if (seen.empty())
            return;
        std::sort(seen.begin(), seen.end());
        auto at = [&](double share) {
            return seen[std::min(seen.size() - 1, static_cast<size_t>(share * seen.size()))];
        };
        long within = std::count_if(seen.begin(), seen.end(), [&](double d) { return d < reached; });
        state.counters["success"] = static_cast<double>(within) / seen.size();
        state.counters["err_median"] = at(0.5);
        state.counters["err_p90"] = at(0.9);
        state.counters["err_max"] = seen.back();
    }
};

#endif
