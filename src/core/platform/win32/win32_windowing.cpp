#include "core/platform/win32/win32_windowing.hpp"

#include <windows.h>

#include "core/platform/win32/utf16.hpp"

namespace dravolin {

namespace {

// "" when the window has no title or a call fails (the window may close at any moment).
// InternalGetWindowText reads the title the system keeps for every window. GetWindowText would
// send WM_GETTEXT to a window of this process and wait for its thread: the engine's worker
// would then hang in the foreground test while the GUI thread waits in stop() for the worker.
std::string window_title(HWND window) {
    constexpr int LONGEST = 32768;
    for (int capacity = 256;; capacity *= 4) {
        std::wstring buffer(static_cast<std::size_t>(capacity), L'\0');
        int copied = InternalGetWindowText(window, buffer.data(), capacity);
        if (copied <= 0) return {};
        // A title that filled the buffer may have been cut: read it again with more room.
        if (copied < capacity - 1 || capacity >= LONGEST) {
            buffer.resize(static_cast<std::size_t>(copied));
            return win32::utf16_to_utf8(buffer).value_or(std::string());
        }
    }
}

BOOL CALLBACK collect_visible(HWND window, LPARAM param) {
    auto* windows = reinterpret_cast<std::vector<WindowEntry>*>(param);
    if (!IsWindowVisible(window)) return TRUE;
    try {
        windows->emplace_back(reinterpret_cast<WindowHandle>(window), window_title(window));
    } catch (...) {
        return FALSE;  // out of memory: keep what was gathered, never unwind through user32
    }
    return TRUE;
}

}  // namespace

std::string Win32Windowing::foreground_window_title() {
    HWND window = GetForegroundWindow();
    if (window == nullptr) return {};
    return window_title(window);
}

std::vector<WindowEntry> Win32Windowing::visible_windows() {
    std::vector<WindowEntry> windows;
    EnumWindows(collect_visible, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

std::optional<bool> Win32Windowing::foreground_is_own() {
    HWND window = GetForegroundWindow();
    if (window == nullptr) return std::nullopt;
    DWORD process = 0;
    if (GetWindowThreadProcessId(window, &process) == 0 || process == 0) return std::nullopt;
    return process == GetCurrentProcessId();
}

std::unique_ptr<WindowingBackend> create_platform_windowing() {
    return std::make_unique<Win32Windowing>();
}

}  // namespace dravolin
