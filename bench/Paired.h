// Two ways of doing one job timed in pairs, each right after the other and
// in turn first, so that what else the machine does falls on both alike.
// The median of the pairs' ratios says what the second costs over the
// first, far steadier on a shared machine than two medians taken apart.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace zarvo::bench {

// For a benchmark registered with UseManualTime: the time is both jobs'.
// Counters: without_ms and with_ms, the medians of each; cost_pct, the
// median of with / without, less one, in percent.
template <class TWithout, class TWith>
void TimePaired(benchmark::State& state, TWithout without, TWith with)
{
    std::vector<double> plain, more, ratios;
    auto timed = [](auto& job) {
        const auto start = std::chrono::steady_clock::now();
        job();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    bool plainFirst = true;
    for (auto _ : state) {
        double a = 0, b = 0;
        if (plainFirst) {
            a = timed(without);
            b = timed(with);
        } else {
            b = timed(with);
            a = timed(without);
        }
        plainFirst = !plainFirst;
        state.SetIterationTime(a + b);
        plain.push_back(a);
        more.push_back(b);
        ratios.push_back(b / a);
    }
    auto median = [](std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["without_ms"] = 1e3 * median(plain);
    state.counters["with_ms"] = 1e3 * median(more);
    state.counters["cost_pct"] = 100 * (median(ratios) - 1);
}

} // namespace zarvo::bench
