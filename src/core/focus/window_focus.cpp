/*
 * Compares the title of the window in front with a list of target titles and passes other window
 * questions on to the backend. set_target_windows() builds a new list and swaps it in under the
 * mutex; readers take a shared pointer through _targets() and search without holding the lock. The
 * methods that need a backend check is_available() first and give a neutral answer when there is
 * none. One shared manager serves the free functions at the end.
 */
#include "core/focus/window_focus.hpp"

#include <string_view>
#include <utility>

#include "core/log.hpp"
#include "core/platform/platform_id.hpp"
#include "core/text/unicode_text.hpp"

namespace dravolin {

namespace {

// "Game, ,Editor" gives {"game", "editor"}: the blank piece between the commas trims to nothing
// and is dropped.
std::vector<std::string> parse_targets(std::string_view text) {
    std::vector<std::string> targets;
    std::size_t start = 0;
    // `<=` lets a trailing comma or an empty text yield one last empty piece, which substr()
    // allows at start == size. After the last piece start becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        std::string_view piece = trim_blanks(text.substr(start, comma - start));
        if (!piece.empty()) targets.push_back(to_lower_unicode(piece));
        start = comma + 1;
    }
    return targets;
}

}  // namespace

WindowFocusManager::WindowFocusManager() : WindowFocusManager(create_platform_windowing()) {}

WindowFocusManager::WindowFocusManager(std::unique_ptr<WindowingBackend> windowing)
    : is_windows(IS_WINDOWS),
      _windowing(std::move(windowing)),
      _target_windows(std::make_shared<const std::vector<std::string>>()) {
    if (is_windows) _init_win32();
}

void WindowFocusManager::_init_win32() {
    if (_windowing) {
        log_line("[WindowFocus] Win32 API initialized successfully");
    } else {
        log_line(
            "[WindowFocus] WARNING: the Win32 windowing API wrapper is not installed. Window "
            "focus detection disabled.");
    }
}

void WindowFocusManager::set_target_windows(const std::string& windows) {
    // Parsed before the lock is taken, so readers wait only for the pointer swap.
    auto targets = std::make_shared<const std::vector<std::string>>(parse_targets(windows));
    std::lock_guard lock(_targets_mutex);
    _target_windows = std::move(targets);
}

WindowFocusManager::TargetList WindowFocusManager::_targets() const {
    std::lock_guard lock(_targets_mutex);
    return _target_windows;
}

std::vector<std::string> WindowFocusManager::target_windows() const {
    // The temporary pointer keeps the list alive until the copy is made.
    return *_targets();
}

bool WindowFocusManager::is_available() const {
    return _windowing != nullptr;
}

std::string WindowFocusManager::get_foreground_window_title() {
    if (!is_available()) return {};
    return _windowing->foreground_window_title();
}

bool WindowFocusManager::is_target_window_focused() {
    // Answers without asking the backend for a title when the result cannot depend on it.
    // is_target_title() repeats the test because the list may be replaced in between.
    if (_targets()->empty() || !is_available()) return true;
    return is_target_title(get_foreground_window_title());
}

bool WindowFocusManager::is_target_title(const std::string& title) const {
    TargetList targets = _targets();
    if (targets->empty() || !is_available()) return true;
    std::string lowered = to_lower_unicode(title);
    for (const std::string& target : *targets) {
        // Both sides are lower-cased, so the target "note" matches "My Notes". An empty title
        // matches nothing, since no stored target is empty.
        if (lowered.find(target) != std::string::npos) return true;
    }
    return false;
}

ForegroundReading WindowFocusManager::read_foreground() {
    if (!is_available()) return {};
    return _windowing->foreground();
}

bool WindowFocusManager::is_pointer_on_own_window() {
    // An unknown owner counts as not our own.
    return is_available() && _windowing->pointer_window_is_own().value_or(false);
}

void WindowFocusManager::set_own_popup_open(bool open) {
    _own_popup_open.store(open);
}

bool WindowFocusManager::is_own_popup_open() const {
    return _own_popup_open.load();
}

bool WindowFocusManager::is_own_window_focused() {
    return is_available() && _windowing->foreground_is_own().value_or(false);
}

bool WindowFocusManager::is_elevated_window_focused() {
    return is_available() && _windowing->foreground_is_elevated();
}

std::optional<WindowHandle> WindowFocusManager::find_window_by_title(
    const std::string& partial_title) {
    if (!is_available()) return std::nullopt;
    std::string needle = to_lower_unicode(partial_title);
    for (const auto& [handle, title] : _windowing->visible_windows()) {
        // The first match in the backend's order wins. Unlike the targets, the needle is not
        // trimmed, and an empty one matches the first window listed.
        if (to_lower_unicode(title).find(needle) != std::string::npos) return handle;
    }
    return std::nullopt;
}

std::vector<WindowEntry> WindowFocusManager::get_all_visible_windows() {
    std::vector<WindowEntry> windows;
    if (!is_available()) return windows;
    for (auto& entry : _windowing->visible_windows()) {
        // Windows without a title are left out.
        if (!entry.second.empty()) windows.push_back(std::move(entry));
    }
    return windows;
}

// Without a backend this reports an empty foreground title together with is_target_focused true.
// The two values come from separate looks at the foreground, so a window switch in between can
// show in one and not in the other.
nlohmann::ordered_json WindowFocusManager::get_status() {
    nlohmann::ordered_json status;
    status["available"] = is_available();
    status["platform"] = PLATFORM_ID;
    status["target_windows"] = target_windows();
    status["current_foreground"] = get_foreground_window_title();
    status["is_target_focused"] = is_target_window_focused();
    return status;
}

WindowFocusManager& get_window_focus_manager() {
    // Built on the first call; the language makes that initialisation thread-safe.
    static WindowFocusManager instance;
    return instance;
}

bool is_target_focused() {
    return get_window_focus_manager().is_target_window_focused();
}

void set_targets(const std::string& windows) {
    get_window_focus_manager().set_target_windows(windows);
}

}  // namespace dravolin
