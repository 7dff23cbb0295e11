#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/windowing.hpp"
#include "core/platform/x11/foreground_watch.hpp"
#include "core/platform/x11/xcb_desktop.hpp"

namespace dravolin {

// The window in front from the window manager's EWMH properties, followed by a ForegroundWatch;
// while no such window manager runs (none started, or it went away) from the X input focus,
// which every server has. The window
// under the pointer from the server's pointer query. Its XCB connection is its own, so the
// engine's worker never shares a queue with the GUI or the listeners.
class X11Windowing : public WindowingBackend {
  public:
    // nullptr when no display opens.
    static std::unique_ptr<X11Windowing> open(const char* display_name = nullptr);

    std::string foreground_window_title() override;
    std::vector<WindowEntry> visible_windows() override;
    std::optional<bool> foreground_is_own() override;
    // X11 has no integrity levels: a client reaches every window.
    bool foreground_is_elevated() override { return false; }
    ForegroundReading foreground() override;
    std::optional<bool> pointer_window_is_own() override;

    // Whether an EWMH window manager names the window in front now (else the input focus does).
    bool follows_window_manager() const;

  private:
    X11Windowing(std::unique_ptr<XcbDesktop> desktop, std::unique_ptr<ForegroundWatch> watch);
    std::optional<xcb_window_t> _front_window();
    ForegroundReading _focus_reading();

    std::unique_ptr<XcbDesktop> _desktop;
    std::unique_ptr<ForegroundWatch> _watch;  // nullptr when its connection did not open
    // The window that had the input focus at the last look, its client and owner.
    std::mutex _focus_mutex;
    std::optional<xcb_window_t> _focused;
    xcb_window_t _focused_client = XCB_WINDOW_NONE;
    std::optional<bool> _focused_own;
};

}  // namespace dravolin
