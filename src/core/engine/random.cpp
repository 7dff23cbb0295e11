#include "core/engine/random.hpp"

#include <array>
#include <cmath>

namespace dravolin {

namespace {

std::mt19937_64 seeded_engine() {
    std::random_device device;
    std::array<std::uint32_t, 8> words{};
    for (auto& word : words) word = device();
    std::seed_seq seq(words.begin(), words.end());
    return std::mt19937_64(seq);
}

}  // namespace

Random::Random() : _engine(seeded_engine()) {}

// The top 53 bits scaled by 2^-53: exactly uniform over the doubles of [0, 1), never 1.0.
double Random::_unit() {
    return static_cast<double>(_engine() >> 11) * 0x1.0p-53;
}

double Random::random() {
    std::lock_guard lock(_mutex);
    return _unit();
}

double Random::uniform(double a, double b) {
    std::lock_guard lock(_mutex);
    return a + (b - a) * _unit();
}

double Random::normal(double mean, double stddev) {
    std::normal_distribution<double> distribution(mean, stddev);
    std::lock_guard lock(_mutex);
    return distribution(_engine);
}

// Inverse of the triangular distribution function: one uniform draw, bounds inclusive.
double Random::triangular(double low, double high, double mode) {
    if (high == low) return low;
    double u;
    {
        std::lock_guard lock(_mutex);
        u = _unit();
    }
    double c = (mode - low) / (high - low);
    if (u > c) {
        u = 1.0 - u;
        c = 1.0 - c;
        std::swap(low, high);
    }
    return low + (high - low) * std::sqrt(u * c);
}

// Never destroyed: threads that outlive main's return (the engine's worker on its way out)
// still draw from it while the process exits.
Random& get_random() {
    static Random& instance = *new Random;
    return instance;
}

}  // namespace dravolin
