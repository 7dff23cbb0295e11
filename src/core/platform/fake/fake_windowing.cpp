/*
 * Answers window questions from values that setters store beforehand. One mutex guards all of
 * them, so a test may change the desktop while another thread asks. Only the direct title question
 * raises the query count.
 */
#include "core/platform/fake/fake_windowing.hpp"

#include <utility>

namespace dravolin {

std::string FakeWindowing::foreground_window_title() {
    std::lock_guard lock(_mutex);
    // Counted under the same lock as the read, so queries from several threads are not lost.
    _foreground_queries += 1;
    return _foreground_title;
}

std::vector<WindowEntry> FakeWindowing::visible_windows() {
    std::lock_guard lock(_mutex);
    std::vector<WindowEntry> entries;
    for (const Window& window : _windows) {
        // Hidden windows are skipped and the others keep their order: A, hidden B, C gives A, C.
        if (window.visible) entries.emplace_back(window.handle, window.title);
    }
    return entries;
}

std::optional<bool> FakeWindowing::foreground_is_own() {
    std::lock_guard lock(_mutex);
    return _foreground_own;
}

bool FakeWindowing::foreground_is_elevated() {
    std::lock_guard lock(_mutex);
    return _foreground_elevated;
}

ForegroundReading FakeWindowing::foreground() {
    std::lock_guard lock(_mutex);
    // All three values are read under one lock, so no setter can come in between and mix an old
    // title with a new owner.
    return {_foreground_title, _foreground_own, _foreground_elevated};
}

std::optional<bool> FakeWindowing::pointer_window_is_own() {
    std::lock_guard lock(_mutex);
    return _pointer_own;
}

void FakeWindowing::set_pointer_own(std::optional<bool> own) {
    std::lock_guard lock(_mutex);
    _pointer_own = own;
}

void FakeWindowing::set_foreground_elevated(bool elevated) {
    std::lock_guard lock(_mutex);
    _foreground_elevated = elevated;
}

void FakeWindowing::set_foreground_own(std::optional<bool> own) {
    std::lock_guard lock(_mutex);
    _foreground_own = own;
}

void FakeWindowing::set_foreground_title(std::string title) {
    std::lock_guard lock(_mutex);
    _foreground_title = std::move(title);
}

// Replaces the whole list; windows set earlier are gone.
void FakeWindowing::set_windows(std::vector<Window> windows) {
    std::lock_guard lock(_mutex);
    _windows = std::move(windows);
}

std::size_t FakeWindowing::foreground_queries() const {
    std::lock_guard lock(_mutex);
    return _foreground_queries;
}

}  // namespace dravolin
