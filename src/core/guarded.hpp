#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/log.hpp"

namespace dravolin {

// Runs `operation` so that no exception leaves it, for code on a thread or an event loop that
// must not unwind. Returns why it failed (the exception's message, or "unknown error"), nothing
// when it finished.
template <typename Operation>
std::optional<std::string> failure_of(Operation&& operation) noexcept {
    try {
        std::forward<Operation>(operation)();
        return std::nullopt;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

// The same, telling a failure as one console line: `prefix` followed by the reason.
template <typename Operation>
bool log_failure(std::string_view prefix, Operation&& operation) noexcept {
    auto failure = failure_of(std::forward<Operation>(operation));
    if (failure) log_line(std::string(prefix) + *failure);
    return !failure;
}

}  // namespace dravolin
