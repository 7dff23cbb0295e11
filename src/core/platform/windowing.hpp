#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dravolin {

// The operating system's window handle, passed on unchanged as an opaque integer.
using WindowHandle = std::uintptr_t;

// A top-level window as (handle, title); the title is UTF-8, possibly empty.
using WindowEntry = std::pair<WindowHandle, std::string>;

// What the engine needs to know of the window in front, read together.
struct ForegroundReading {
    std::string title;           // UTF-8; "" when there is none or it has no title
    std::optional<bool> is_own;  // whether it belongs to this process; nothing when untold
    bool is_elevated = false;    // runs above this process's integrity level
};

// Reads the desktop's top-level windows. Implementations never throw: a failing call yields an
// empty title or the windows gathered before the failure.
class WindowingBackend {
  public:
    virtual ~WindowingBackend() = default;

    // Title of the foreground window; "" when there is none, it has no title, or a call fails.
    virtual std::string foreground_window_title() = 0;

    // Every visible top-level window, untitled ones included, in the system's enumeration order.
    virtual std::vector<WindowEntry> visible_windows() = 0;

    // Whether the foreground window belongs to this process; nothing when that cannot be told
    // (no foreground window, or one that names no process).
    virtual std::optional<bool> foreground_is_own() = 0;

    // Whether the foreground window's process runs at a higher integrity level than this one
    // (started as administrator): the system drops the input this process sends it. False when
    // that cannot be told or the platform has no such levels.
    virtual bool foreground_is_elevated() = 0;

    // The window in front, for the look the engine takes before every press. A backend that
    // follows the foreground through the system's notifications answers from what it last
    // heard, without a round trip; this default asks the three questions above.
    virtual ForegroundReading foreground() {
        return {foreground_window_title(), foreground_is_own(), foreground_is_elevated()};
    }

    // Whether the top-level window under the pointer, where a click would land, belongs to
    // this process; nothing when that cannot be told.
    virtual std::optional<bool> pointer_window_is_own() = 0;
};

// The platform's windowing backend; nullptr where foreground detection is not offered.
std::unique_ptr<WindowingBackend> create_platform_windowing();

}  // namespace dravolin
