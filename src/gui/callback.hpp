#pragma once

#include <exception>
#include <string_view>
#include <utility>

namespace dravolin::gui {

// One line on the console for a handler that threw.
void report_callback_failure(std::string_view what);

// Calls a panel's optional callback with `args` when it is set. An exception from it becomes
// one console line instead of unwinding Qt's event loop, which Qt does not support.
template <class Callback, class... Args>
void notify(const Callback& callback, Args&&... args) {
    if (!callback) return;
    try {
        callback(std::forward<Args>(args)...);
    } catch (const std::exception& error) {
        report_callback_failure(error.what());
    } catch (...) {
        report_callback_failure("unknown error");
    }
}

}  // namespace dravolin::gui
