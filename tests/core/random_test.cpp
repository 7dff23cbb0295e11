/*
 * Samples the generator behind get_random(): shuffles must reach the possible orders evenly,
 * triangular draws must stay within their closed range, and unit draws must stay in [0, 1) while
 * four threads draw at once.
 */
#include "core/engine/random.hpp"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

using dravolin::get_random;

TEST(Random, ShuffleIsAUniformPermutation) {
    std::map<std::vector<int>, int> seen;
    const int n = 60000;
    for (int i = 0; i < n; ++i) {
        std::vector<int> items{1, 2, 3};
        get_random().shuffle(items);
        seen[items] += 1;
    }
    ASSERT_EQ(seen.size(), 6u);
    // Each order is expected n / 6 = 10000 times; 600 is more than six standard deviations, so
    // chance alone hardly ever fails this.
    for (auto& [order, count] : seen) EXPECT_NEAR(count, n / 6, 600);  // sd ~91
}

TEST(Random, TriangularStaysWithinBoundsForAnyMode) {
    for (double mode : {0.0, 0.25, 1.0}) {
        for (int i = 0; i < 10000; ++i) {
            double v = get_random().triangular(0.0, 1.0, mode);
            ASSERT_GE(v, 0.0);
            ASSERT_LE(v, 1.0);
        }
    }
    EXPECT_EQ(get_random().triangular(2.0, 2.0, 2.0), 2.0);
}

TEST(Random, UnitDrawsStayBelowOneFromManyThreads) {
    std::vector<std::thread> threads;
    // One slot per thread, so the counters need no lock.
    std::vector<int> bad(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&bad, t] {
            for (int i = 0; i < 20000; ++i) {
                double u = get_random().random();
                if (u < 0.0 || u >= 1.0) bad[t] += 1;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int count : bad) EXPECT_EQ(count, 0);
}
