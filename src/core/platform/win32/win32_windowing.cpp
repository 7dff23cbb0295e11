#include "core/platform/win32/win32_windowing.hpp"

#include <windows.h>

#include "core/platform/win32/utf16.hpp"

namespace dravolin {

namespace {

// "" when the window has no title or a call fails (the window may close at any moment).
std::string window_title(HWND window) {
    int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
    int copied = GetWindowTextW(window, buffer.data(), length + 1);
    if (copied <= 0) return {};
    buffer.resize(static_cast<std::size_t>(copied));
    return win32::utf16_to_utf8(buffer).value_or(std::string());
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

std::unique_ptr<WindowingBackend> create_platform_windowing() {
    return std::make_unique<Win32Windowing>();
}

}  // namespace dravolin
