/*
 * Statistical and exact checks of the timing source behind simulated presses. Most tests build a
 * Humanizer, draw delays or hold times in seconds, and compare either a summary of many draws or
 * single values with figures worked out by hand. Drawing a delay advances the action count, which
 * in turn drives fatigue, so the number and order of draws matter, while hold times leave both
 * alone. The batch generator draws from a Humanizer it is given, so its refills show up in that
 * object's count.
 */
#include "core/engine/humanizer.hpp"
#include "core/engine/run_timing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using dravolin::DelayBatchGenerator;
using dravolin::Humanizer;
using dravolin::HumanizerConfig;

namespace {

struct Summary {
    // The mean and stddev fields double as running sums in summarize, so both have to start at 0.
    double mean = 0, stddev = 0, min = 0, max = 0;
};

// Needs at least two values: the extremes are read through iterators into the data, and the spread
// is the sample form, which divides by n - 1.
Summary summarize(const std::vector<double>& values) {
    Summary s;
    s.min = *std::min_element(values.begin(), values.end());
    s.max = *std::max_element(values.begin(), values.end());
    for (double v : values) s.mean += v;
    s.mean /= static_cast<double>(values.size());
    for (double v : values) s.stddev += (v - s.mean) * (v - s.mean);
    s.stddev = std::sqrt(s.stddev / static_cast<double>(values.size() - 1));
    return s;
}

// Calls draw exactly n times in sequence, so a lambda that captures a Humanizer by reference
// advances its state n times.
template <typename Draw>
std::vector<double> draw_many(int n, Draw draw) {
    std::vector<double> values;
    values.reserve(n);
    for (int i = 0; i < n; ++i) values.push_back(draw());
    return values;
}

}  // namespace

// Bounds are many standard errors wide: they catch a wrong formula, never chance.
TEST(HumanizerDistribution, DelaysAreNormalWithJitterAndRareMicroPauses) {
    Humanizer humanizer;
    auto delays = draw_many(50000, [&] { return humanizer.get_delay(); });
    Summary s = summarize(delays);
    // Expected mean: 0.05 * fatigue (~1.0) + 0.01 * 0.1 (micro-pauses) = 0.051.
    EXPECT_NEAR(s.mean, 0.051, 0.001);
    // Normal 0.015, jitter sd 0.0029, micro-pauses add ~0.0105 in quadrature: ~0.0186.
    EXPECT_NEAR(s.stddev, 0.0186, 0.0015);
    EXPECT_GE(s.min, 0.001);
    // The ceiling adds up the worst cases: base with 1% room for fatigue, ten standard deviations,
    // full jitter and the longest pause, 0.0505 + 0.15 + 0.005 + 0.15 = 0.3555.
    EXPECT_LT(s.max, 0.05 * 1.01 + 10 * 0.015 + 0.005 + 0.15);
    EXPECT_EQ(humanizer.action_count, 50000);
}

TEST(HumanizerDistribution, MicroPauseShareIsAboutOnePercent) {
    HumanizerConfig config;
    config.gaussian_stddev = 0.0;  // every delay without a pause lies within 0.05 +- 0.005
    config.jitter_range = 0.001;
    Humanizer humanizer(config);
    const int n = 100000;
    int paused = 0;
    for (int i = 0; i < n; ++i) {
        double d = humanizer.get_delay();
        // With no gaussian spread the two groups cannot overlap: a plain delay ends near 0.0515
        // and a paused one starts at 0.099, so any cut between them counts pauses exactly.
        if (d > 0.06) {
            ++paused;
            EXPECT_GE(d, 0.049 + 0.05 - 1e-9);
            EXPECT_LE(d, 0.051 * 1.01 + 0.15 + 1e-9);
        }
    }
    // Binomial(100000, 0.01): mean 1000, sd ~31.
    EXPECT_NEAR(paused, 1000, 200);
}

TEST(HumanizerDistribution, FloorAppliesWhenTheSumFallsBelowIt) {
    HumanizerConfig config;
    config.base_delay = -1.0;  // every sum is negative
    config.micro_pause_chance = 0.0;
    Humanizer humanizer(config);
    // Exact equality holds because the floor replaces the sum; the default spread of 0.015 is far
    // too small to lift -1.0 above it.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(humanizer.get_delay(), 0.001);
}

TEST(HumanizerDistribution, HoldTimesAreTriangularBetweenTheLimits) {
    Humanizer humanizer;
    auto holds = draw_many(50000, [&] { return humanizer.get_press_duration(); });
    Summary s = summarize(holds);
    EXPECT_GE(s.min, 0.01);
    EXPECT_LE(s.max, 0.04);
    EXPECT_NEAR(s.mean, 0.025, 0.0003);
    // Symmetric triangle on [a, b]: sd = (b - a) / sqrt(24) ~ 0.006124.
    EXPECT_NEAR(s.stddev, 0.03 / std::sqrt(24.0), 0.0003);
    // The triangle puts 1/8 of its mass within the outer quarter on each side.
    auto below = std::count_if(holds.begin(), holds.end(), [](double h) { return h < 0.0175; });
    // 0.0175 is 0.01 plus a quarter of the 0.03 range; the triangle's share there is 2 * 0.25 *
    // 0.25 = 0.125, where a uniform draw would give 0.25.
    EXPECT_NEAR(static_cast<double>(below) / holds.size(), 0.125, 0.01);
    EXPECT_EQ(humanizer.action_count, 0);
    EXPECT_EQ(humanizer.fatigue_factor, 1.0);
}

// With all three random parts switched off a delay is just base times fatigue, so a single fatigue
// step can be read from the returned value.
TEST(HumanizerFatigue, FirstStepAtTheThousandthDelayAndCapped) {
    HumanizerConfig config;
    config.gaussian_stddev = 0.0;
    config.jitter_range = 0.0;
    config.micro_pause_chance = 0.0;
    Humanizer humanizer(config);
    for (int i = 1; i < 1000; ++i) ASSERT_EQ(humanizer.get_delay(), 0.05);
    EXPECT_EQ(humanizer.fatigue_factor, 1.0);
    // The count is raised and the fatigue stepped before the draws of the 1000th delay.
    EXPECT_DOUBLE_EQ(humanizer.get_delay(), 0.05 * 1.0001);
    EXPECT_DOUBLE_EQ(humanizer.fatigue_factor, 1.0001);

    // Starts just under the cap. The next 1000 delays take the count from 1000 to 2000 and so
    // cross one step, which would pass 1.3 if it were not clamped.
    humanizer.fatigue_factor = 1.29995;
    for (int i = 0; i < 1000; ++i) humanizer.get_delay();
    EXPECT_EQ(humanizer.fatigue_factor, 1.3);
}

TEST(HumanizerStats, AfterResetInOrder) {
    Humanizer humanizer;
    // 1500 delays pass the step at 1000, so the reset has a raised fatigue as well as a count to
    // clear.
    for (int i = 0; i < 1500; ++i) humanizer.get_delay();
    EXPECT_GT(humanizer.fatigue_factor, 1.0);
    humanizer.reset();
    auto stats = humanizer.get_stats();
    std::vector<std::string> keys;
    for (auto& [key, value] : stats.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"action_count", "fatigue_factor", "session_duration",
                                              "estimated_cps"}));
    EXPECT_EQ(stats["action_count"], 0);
    EXPECT_EQ(stats["fatigue_factor"], 1.0);
    EXPECT_GE(stats["session_duration"].get<double>(), 0.0);
    EXPECT_LT(stats["session_duration"].get<double>(), 5.0);
    // No delay has been drawn since the reset, so the rate comes from the base delay: 1 / 0.05 =
    // 20.
    EXPECT_DOUBLE_EQ(stats["estimated_cps"].get<double>(), 20.0);
}

TEST(DelayBatchGenerator, DrawsWholeBatchesUpFront) {
    Humanizer humanizer;
    DelayBatchGenerator generator(humanizer);
    EXPECT_EQ(generator.delays.size(), 1000u);
    EXPECT_EQ(generator.durations.size(), 1000u);
    // Delays count as actions when the batch is drawn, not when they are handed out, so fatigue
    // has already stepped before the first get_next.
    EXPECT_EQ(humanizer.action_count, 1000);
    EXPECT_DOUBLE_EQ(humanizer.fatigue_factor, 1.0001);

    for (int i = 0; i < 1000; ++i) {
        auto [delay, hold] = generator.get_next();
        ASSERT_EQ(delay, generator.delays[i]);
        ASSERT_EQ(hold, generator.durations[i]);
    }
    EXPECT_EQ(humanizer.action_count, 1000);
    generator.get_next();  // the 1001st call makes the second batch
    EXPECT_EQ(humanizer.action_count, 2000);
    // The refill starts again at the front, and the call that triggered it has already used the
    // first pair.
    EXPECT_EQ(generator.index, 1u);
}

// A batch size of 0 leaves no stored pair to hand out, yet get_next must still return values no
// lower than the usual minimums.
TEST(DelayBatchGenerator, EmptyBatchStillHandsOutValues) {
    Humanizer humanizer;
    DelayBatchGenerator generator(humanizer, 0);
    auto [delay, hold] = generator.get_next();
    EXPECT_GE(delay, 0.001);
    EXPECT_GE(hold, 0.01);
}

TEST(HumanizerAccessors, ProcessWideInstance) {
    EXPECT_EQ(&dravolin::get_humanizer(), &dravolin::get_humanizer());
    // The instance is shared by the whole process and other code may have drawn from it, so the
    // test compares with the earlier count, not with a fixed number.
    long long before = dravolin::get_humanizer().action_count;
    EXPECT_GE(dravolin::get_delay(), 0.001);
    EXPECT_EQ(dravolin::get_humanizer().action_count, before + 1);
    double hold = dravolin::get_press_duration();
    EXPECT_TRUE(hold >= 0.01 && hold <= 0.04);
}

// A profile's pace scales the whole human shape with its mean; holds stay triangular inside the
// range (a triangle puts three quarters of its draws in the middle half, a uniform one half).
TEST(HumanizerDistribution, APaceScalesTheShapeAndKeepsTheHoldsTriangular) {
    // The timing is given in milliseconds and the config works in seconds: a mean of 200 becomes
    // 0.2, and holds of 50 to 150 become 0.05 to 0.15.
    dravolin::RunTiming timing{200.0, 50.0, 150.0};
    Humanizer humanizer(timing.humanizer_config());
    Summary delays = summarize(draw_many(10000, [&] { return humanizer.get_delay(); }));
    // Four times the default: mean 0.2 + 0.01 * 0.4 (micro-pauses); spread about 4 * 0.0186.
    EXPECT_NEAR(delays.mean, 0.204, 0.004);
    EXPECT_NEAR(delays.stddev, 0.0744, 0.008);

    auto holds = draw_many(10000, [&] { return humanizer.get_press_duration(); });
    Summary h = summarize(holds);
    EXPECT_GE(h.min, 0.05);
    EXPECT_LE(h.max, 0.15);
    EXPECT_NEAR(h.mean, 0.1, 0.002);
    auto middle = std::count_if(holds.begin(), holds.end(),
                                [](double hold) { return hold > 0.075 && hold < 0.125; });
    EXPECT_NEAR(static_cast<double>(middle) / 10000.0, 0.75, 0.03);
}
