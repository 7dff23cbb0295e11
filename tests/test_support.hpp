#pragma once

// Helpers that several test programs share.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "core/engine/precise_sleep.hpp"

namespace dravolin::test_support {

// Polls until `done` holds; false when `seconds` pass first. The bound is generous: it only
// catches a hang or a lost event, it never measures speed.
inline bool wait_until(const std::function<bool()>& done, double seconds = 10.0) {
    auto deadline = Clock::now() + to_clock_duration(seconds);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        precise_sleep(0.002);
    }
    return true;
}

// Captures standard output for the rest of the scope, also when an assertion leaves it early.
class CapturedOutput {
  public:
    CapturedOutput() { ::testing::internal::CaptureStdout(); }
    ~CapturedOutput() {
        if (!_taken) ::testing::internal::GetCapturedStdout();
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // What was written since the capture began; the capture ends.
    std::string take() {
        _taken = true;
        return ::testing::internal::GetCapturedStdout();
    }

  private:
    bool _taken = false;
};

}  // namespace dravolin::test_support
