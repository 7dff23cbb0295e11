#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <random>
#include <vector>

namespace dravolin {

// The process-wide pseudo-random generator. Seeded from the system's entropy, never from a fixed
// value; every draw takes the lock, so any thread may draw.
class Random {
  public:
    Random();

    double random();  // uniform in [0, 1)
    double uniform(double a, double b);
    double normal(double mean, double stddev);
    double triangular(double low, double high, double mode);

    template <typename T>
    void shuffle(std::vector<T>& items) {
        std::lock_guard lock(_mutex);
        std::shuffle(items.begin(), items.end(), _engine);
    }

  private:
    double _unit();  // uniform in [0, 1), lock held by the caller

    std::mutex _mutex;
    std::mt19937_64 _engine;
};

Random& get_random();

}  // namespace dravolin
