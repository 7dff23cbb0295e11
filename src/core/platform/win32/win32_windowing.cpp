/*
 * Answers questions about the foreground window, the visible windows and the window under the
 * pointer. Most methods ask user32 afresh on each call and leave titles, ownership and elevation
 * to the window-reading helpers; foreground() alone reads from a watch that is kept between calls.
 */
#include "core/platform/win32/win32_windowing.hpp"

#include <windows.h>

#include <optional>
#include <vector>

#include "core/platform/win32/foreground_watch.hpp"
#include "core/platform/win32/window_reading.hpp"

namespace dravolin {

namespace {

BOOL CALLBACK collect_visible(HWND window, LPARAM param) {
    auto* windows = reinterpret_cast<std::vector<WindowEntry>*>(param);
    // Returning TRUE skips this window and carries on with the enumeration.
    if (!IsWindowVisible(window)) return TRUE;
    try {
        windows->emplace_back(reinterpret_cast<WindowHandle>(window), win32::window_title(window));
    } catch (...) {
        return FALSE;  // out of memory: keep what was gathered, never unwind through user32
    }
    return TRUE;
}

}  // namespace

Win32Windowing::Win32Windowing() = default;

// Defined here, where ForegroundWatch is a complete type, which the unique_ptr needs to delete it.
Win32Windowing::~Win32Windowing() = default;

std::string Win32Windowing::foreground_window_title() {
    HWND window = GetForegroundWindow();
    if (window == nullptr) return {};
    return win32::window_title(window);
}

std::vector<WindowEntry> Win32Windowing::visible_windows() {
    std::vector<WindowEntry> windows;
    // EnumWindows returns only after its last callback, so a pointer to the local vector is
    // enough.
    EnumWindows(collect_visible, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::optional<bool> Win32Windowing::foreground_is_own() {
    HWND window = GetForegroundWindow();
    // No foreground window gives no answer, which differs from false, another program's window.
    if (window == nullptr) return std::nullopt;
    return win32::window_is_own(window);
}

bool Win32Windowing::foreground_is_elevated() {
    HWND window = GetForegroundWindow();
    return window != nullptr && win32::window_is_elevated(window);
}

// The watch's thread starts with the first look, not with every backend made.
ForegroundReading Win32Windowing::foreground() {
    // Callers that arrive together wait for one watch to be made; if making it throws, the next
    // call tries again.
    std::call_once(_watch_started, [this] { _watch = std::make_unique<win32::ForegroundWatch>(); });
    return _watch->reading();
}

// A click lands on the window under the pointer, whichever window is in front.
std::optional<bool> Win32Windowing::pointer_window_is_own() {
    POINT pointer{};
    if (!GetCursorPos(&pointer)) return std::nullopt;
    HWND window = WindowFromPoint(pointer);
    if (window == nullptr) return std::nullopt;
    // The pointer may be over a child control, so ownership is judged by its top-level window.
    HWND top = GetAncestor(window, GA_ROOT);
    if (top == nullptr) return std::nullopt;
    return win32::window_is_own(top);
}

std::unique_ptr<WindowingBackend> create_platform_windowing() {
    return std::make_unique<Win32Windowing>();
}

}  // namespace dravolin
