#pragma once

#include <utility>

#include "core/guarded.hpp"

namespace dravolin::gui {

// Calls a panel's optional callback with `args` when it is set. An exception from it becomes
// one console line instead of unwinding Qt's event loop, which Qt does not support.
template <class Callback, class... Args>
void notify(const Callback& callback, Args&&... args) {
    if (!callback) return;
    log_failure("[GUI] A handler failed: ", [&] { callback(std::forward<Args>(args)...); });
}

}  // namespace dravolin::gui
