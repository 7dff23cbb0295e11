#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/platform/windowing.hpp"

namespace dravolin {

namespace win32 {
class ForegroundWatch;
}

// Foreground title and window list from user32: GetForegroundWindow, InternalGetWindowText,
// EnumWindows, IsWindowVisible and GetWindowThreadProcessId. Titles come back as UTF-8. No call
// sends a message, so a title is read promptly even when the window's thread is busy or waiting.
// foreground() answers from a watch that follows the system's notifications, started on its
// first call.
class Win32Windowing : public WindowingBackend {
  public:
    Win32Windowing();
    ~Win32Windowing() override;
    Win32Windowing(const Win32Windowing&) = delete;
    Win32Windowing& operator=(const Win32Windowing&) = delete;

    std::string foreground_window_title() override;
    std::vector<WindowEntry> visible_windows() override;
    std::optional<bool> foreground_is_own() override;
    bool foreground_is_elevated() override;
    ForegroundReading foreground() override;
    std::optional<bool> pointer_window_is_own() override;

  private:
    std::once_flag _watch_started;
    std::unique_ptr<win32::ForegroundWatch> _watch;
};

}  // namespace dravolin
