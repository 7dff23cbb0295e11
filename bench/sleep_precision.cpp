// Overshoot of the precise sleep against std::this_thread::sleep_for, per target duration.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/engine/precise_sleep.hpp"

namespace {

using dravolin::Clock;

// Passes the target to `sleep` in milliseconds and returns the samples in ascending order, which
// percentile() relies on.
template <typename Sleep>
std::vector<double> overshoots_ms(double target_ms, int count, Sleep sleep) {
    std::vector<double> result;
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto start = Clock::now();
        sleep(target_ms);
        double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        // Signed, so a sleep that returns early counts as negative and sorts to the front.
        result.push_back(elapsed - target_ms);
    }
    std::sort(result.begin(), result.end());
    return result;
}

double percentile(const std::vector<double>& sorted, double p) {
    auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[index];
}

}  // namespace

int main() {
    for (double target_ms : {1.0, 10.0, 25.0, 50.0}) {
        // Fewer rounds for longer targets bound the run: 1000 of 1 ms take about 1 s per sleeper,
        // 100 of 50 ms about 5 s.
        int count = target_ms < 5 ? 1000 : target_ms < 30 ? 200 : 100;
        auto precise = overshoots_ms(target_ms, count,
                                     [](double ms) { dravolin::precise_sleep(ms / 1000.0); });
        auto standard = overshoots_ms(target_ms, count, [](double ms) {
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
        });
        std::printf(
            "sleep_overshoot_ms target=%g precise_p50=%.3f precise_p99=%.3f std_p50=%.3f "
            "std_p99=%.3f\n",
            target_ms, percentile(precise, 0.5), percentile(precise, 0.99),
            percentile(standard, 0.5), percentile(standard, 0.99));
        // Shows each target's line at once, even when stdout is a pipe.
        std::fflush(stdout);
    }
    return 0;
}
