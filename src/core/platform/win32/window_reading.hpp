#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "core/platform/windowing.hpp"

namespace dravolin::win32 {

// What the engine asks of one top-level window. None of these sends the window a message, so each
// answers promptly even when the window's thread is busy or waiting. A window may close at any
// moment: then the title is "", ownership untold and elevation false.

// The title as UTF-8; "" when the window has none or a call fails.
std::string window_title(HWND window);

// Whether the window belongs to this process; nothing when it names no process.
std::optional<bool> window_is_own(HWND window);

// Whether the window's process runs at a higher integrity level than this one.
bool window_is_elevated(HWND window);

// The three together; an empty reading for no window.
ForegroundReading read_window(HWND window);

}  // namespace dravolin::win32
