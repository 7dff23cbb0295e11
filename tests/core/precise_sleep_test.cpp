#include "core/engine/precise_sleep.hpp"

#include <gtest/gtest.h>

#include <chrono>

using dravolin::Clock;

// A sleep may overshoot a little, but must never end before its deadline: a hold cut short
// would be shorter than the drawn time.
TEST(PreciseSleep, NeverEndsEarly) {
    using std::chrono::microseconds;
    for (double seconds : {0.0005, 0.001, 0.0123, 0.025}) {
        for (int i = 0; i < 20; ++i) {
            auto start = Clock::now();
            dravolin::precise_sleep(seconds);
            double slept = std::chrono::duration<double>(Clock::now() - start).count();
            ASSERT_GE(slept, seconds) << "target " << seconds;
            ASSERT_LT(slept, seconds + 0.5) << "target " << seconds;  // catches hangs only
        }
    }
}

TEST(PreciseSleep, UntilAPastDeadlineReturnsAtOnce) {
    auto start = Clock::now();
    dravolin::precise_sleep_until(start - std::chrono::seconds(1));
    dravolin::precise_sleep(0.0);
    dravolin::precise_sleep(-1.0);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
}
