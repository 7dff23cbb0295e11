#pragma once

#include <string>
#include <vector>

#include "core/platform/windowing.hpp"

namespace dravolin {

// Foreground title and window list from user32: GetForegroundWindow, InternalGetWindowText,
// EnumWindows, IsWindowVisible and GetWindowThreadProcessId. Titles come back as UTF-8. No call
// sends a message, so a title is read promptly even when the window's thread is busy or waiting.
class Win32Windowing : public WindowingBackend {
  public:
    std::string foreground_window_title() override;
    std::vector<WindowEntry> visible_windows() override;
    std::optional<bool> foreground_is_own() override;
    bool foreground_is_elevated() override;
    std::optional<bool> pointer_window_is_own() override;
};

}  // namespace dravolin
