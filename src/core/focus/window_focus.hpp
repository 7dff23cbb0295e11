#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/platform/windowing.hpp"

namespace dravolin {

// Answers the engine's pause-on-unfocus gate: is one of the target windows (partial titles,
// compared without regard to case) in the foreground? Without a windowing backend detection
// is off and every window counts as a target, so the gate never holds the engine back.
class WindowFocusManager {
  public:
    // The platform's backend: Win32 on Windows, none elsewhere.
    WindowFocusManager();
    // A given backend (tests hand in a fake); nullptr leaves detection off.
    explicit WindowFocusManager(std::unique_ptr<WindowingBackend> windowing);

    // Comma-separated partial titles; pieces are trimmed and lower-cased, empty ones dropped.
    void set_target_windows(const std::string& windows);
    std::vector<std::string> target_windows() const;

    std::string get_foreground_window_title();
    bool is_target_window_focused();
    // Whether a window of this process is in front; false when that cannot be told.
    bool is_own_window_focused();
    // Whether the window in front runs as administrator, out of this process's reach.
    bool is_elevated_window_focused();
    // The window in front as one reading, cheap enough for a look before every press; nothing
    // told (empty title, owner unknown) when detection is off.
    ForegroundReading read_foreground();
    // Whether a window with this title counts as a target: true with no targets or with
    // detection off.
    bool is_target_title(const std::string& title) const;
    // Whether the window under the pointer is this process's (a click would land on it); false
    // when that cannot be told.
    bool is_pointer_on_own_window();
    // Whether a menu or list of this process is open and takes what is typed and clicked (the
    // tray icon's menu, a drop-down's list): on X11 such a popup grabs the keyboard and the
    // pointer while the window manager still names the game active, and on Windows a menu of
    // the notification area runs a modal loop of its own. The GUI thread tells it; no windowing
    // call can.
    void set_own_popup_open(bool open);
    bool is_own_popup_open() const;
    std::optional<WindowHandle> find_window_by_title(const std::string& partial_title);
    std::vector<WindowEntry> get_all_visible_windows();
    bool is_available() const;
    nlohmann::ordered_json get_status();

    const bool is_windows;

  private:
    using TargetList = std::shared_ptr<const std::vector<std::string>>;

    void _init_win32();
    TargetList _targets() const;

    std::unique_ptr<WindowingBackend> _windowing;
    // The list is replaced whole, never changed in place: a reader keeps the list it took even
    // when the GUI thread sets a new one meanwhile.
    mutable std::mutex _targets_mutex;
    TargetList _target_windows;
    std::atomic<bool> _own_popup_open{false};
};

WindowFocusManager& get_window_focus_manager();
bool is_target_focused();
void set_targets(const std::string& windows);

}  // namespace dravolin
