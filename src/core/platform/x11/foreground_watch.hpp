#pragma once

#include <xcb/xcb.h>

#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/platform/windowing.hpp"
#include "core/platform/x11/xcb_desktop.hpp"

namespace dravolin {

// Follows the window in front through the window manager's own word, on a thread and a
// connection of its own: PropertyNotify of _NET_ACTIVE_WINDOW on the root, and of the name and
// owner properties on the active window. The engine's look before every press then reads what
// was last heard instead of making round trips to the server.
//
// It also follows the window manager itself. One that dies (a crash, a restart that fails)
// leaves _NET_ACTIVE_WINDOW naming the window that was active, while the input focus moves on
// without it; so its check window (_NET_SUPPORTING_WM_CHECK) is watched for its DestroyNotify,
// and while no live manager names the active window the watch has no word to give. One that
// starts (again) announces itself on the root, and is followed from then on.
class ForegroundWatch {
  public:
    // nullptr when no display opens.
    static std::unique_ptr<ForegroundWatch> start(const char* display_name = nullptr);
    ~ForegroundWatch();
    ForegroundWatch(const ForegroundWatch&) = delete;
    ForegroundWatch& operator=(const ForegroundWatch&) = delete;

    // The window the window manager names active; nothing while no live EWMH window manager
    // names one.
    std::optional<ForegroundReading> reading() const;
    bool follows_window_manager() const;

  private:
    explicit ForegroundWatch(std::unique_ptr<XcbDesktop> desktop);
    void _run() noexcept;
    // false when the connection broke or the watch was asked to end.
    bool _wait_for_events();
    void _on_event(const xcb_generic_event_t& event);
    void _follow_window_manager();
    void _follow_active_window();
    void _read_active_window();
    void _publish(std::optional<ForegroundReading> reading);

    std::unique_ptr<XcbDesktop> _desktop;
    std::optional<xcb_window_t> _manager_check;  // the live window manager's check window
    bool _manager_named_active = false;          // it names the active window
    bool _announce_changes = false;              // the console hears of changes after the start
    std::optional<xcb_window_t> _active;
    int _wake[2] = {-1, -1};  // a pipe: a byte written ends the thread's wait
    mutable std::mutex _mutex;
    std::optional<ForegroundReading> _reading;
    std::thread _thread;
};

}  // namespace dravolin
