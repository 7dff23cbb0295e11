#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QMainWindow>

#include "core/hotkey_capture_manager.hpp"
#include "core/spammer.hpp"
#include "profiles/config_manager.hpp"
#include "profiles/profile_data.hpp"

class QCloseEvent;

namespace dravolin::gui {

class GuiPoster;
class LeftPanel;
class ProfilesController;
class RightPanel;
class TrayIcon;

// The main window and the application controller: builds the two columns, keeps the engine's
// configuration in step with the panels, runs the profile flows and turns the global hotkeys
// into engine actions. Everything runs on the GUI thread; the engine's state listener and the
// hotkey manager's callbacks, called on their own threads, only post their work here.
class SpammerApp : public QMainWindow {
    Q_OBJECT

  public:
    // Each nullptr becomes the process-wide instance, obtained in this order (tests hand in
    // components made on fakes).
    explicit SpammerApp(Spammer* spammer = nullptr, HotkeyCaptureManager* hotkey_manager = nullptr,
                        ConfigManager* config_manager = nullptr);
    ~SpammerApp() override;
    SpammerApp(const SpammerApp&) = delete;
    SpammerApp& operator=(const SpammerApp&) = delete;

    Spammer& spammer;
    HotkeyCaptureManager& hotkey_manager;
    ConfigManager& config_manager;
    LeftPanel* left_panel = nullptr;
    RightPanel* right_panel = nullptr;

    // Requests from outside the window (the tray icon's menu, the command line), on the GUI
    // thread; each acts as its button or hotkey does.
    void start();
    void stop();
    void toggle();
    // Restores, raises and activates the window.
    void show_window();
    // Shows the profile listed under `label`, or else the first named so; the reason when there
    // is none or it does not load (the window then stays as it was, with no message box).
    std::optional<std::string> show_profile(const std::string& label);

    // What the window shows: the status line ("Status: Running"), the state it shows, the
    // toggle hotkey's display name (nothing when unbound).
    std::string status_line() const;
    SpammerState shown_state() const { return _shown_state; }
    std::optional<std::string> toggle_key_name() const;
    // The notification area's icon.
    TrayIcon* tray_icon() const { return _tray; }

  signals:
    // The close sequence has run: the engine is stopped and the listeners are stopped.
    void closed();
    // The status line, the state shown or the toggle hotkey changed.
    void status_changed();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // Construction steps.
    void _set_dark_appearance();
    void _create_widgets();
    void _setup_callbacks();

    // Profiles: the flows are the profiles controller's; these show a profile in the window.
    void _apply_profile(const ProfileData& profile);
    // The shown profile into the panels and the hotkey bindings.
    void _show_profile();
    void _update_spammer();
    ProfileData _get_current_settings() const;

    // Edits, each into the shown profile; Start and Stop, the engine's state.
    void _on_keys_change(std::vector<ListedKey> keys);
    void _on_quick_actions_change(bool spacebar, bool left_click, bool right_click);
    void _on_focus_timing_change(const std::string& target_windows, bool pause_on_unfocus);
    void _on_hotkey_enabled_change(HotkeySlot slot, bool enabled);
    void _on_start();
    void _on_stop();
    void _update_status_display(SpammerState state);
    void _on_close();

    // Hotkeys.
    void _update_hotkey_hint();
    void _on_capture_start(HotkeySlot slot);
    void _on_key_captured(HotkeySlot slot, const Key& key);
    void _on_hotkey(const HotkeyEvent& event);
    void _on_toggle_hotkey();
    // A hold of that slot went down: when it is the first and no run was going, starts the
    // engine with `config` (the panels' configuration when none is given).
    void _begin_hold(HotkeySlot slot, std::optional<SpammerConfig> config);
    // A hold of that slot came up: when it was the last, stops the engine unless a run was
    // going before the first, and gives it the panels' configuration back.
    void _end_hold(HotkeySlot slot);
    // The hold's own configuration; nothing for the plain hold, which runs the panels'.
    std::optional<SpammerConfig> _hold_config(const HotkeyEvent& event) const;
    SpammerConfig _single_action_config(std::vector<ListedKey> keys, bool left_click,
                                        bool right_click) const;

    // Runs a handler on the GUI thread; an exception that escapes it is printed as one line
    // "[SpammerApp] Error: {text}" and the event loop goes on.
    void _guarded(const std::function<void()>& handler) const;
    // A callback for another thread (the engine's worker, a listener): it only posts `action`,
    // with copies of its arguments, to the GUI thread and returns; the action runs there guarded,
    // in posting order.
    template <typename... Params>
    auto _posting(void (SpammerApp::*action)(Params...));

    // The profile the window shows, with every edit made since it was shown: the engine's
    // configuration and a save come from it.
    ProfileData _profile;
    // Its keys, each parsed once: when the profile was shown, or as the key list added it.
    std::vector<ListedKey> _keys;
    // The hold slots whose key is down.
    std::set<HotkeySlot> _holds_down;
    // Whether a run (RUNNING or PAUSED) was going when the first of them went down.
    bool _was_running_before_hold = false;
    // Whether a focus or right-click hold's own configuration is in the engine.
    bool _hold_config_in_place = false;
    bool _closed = false;
    SpammerState _shown_state = SpammerState::STOPPED;
    std::shared_ptr<GuiPoster> _poster;
    ProfilesController* _profiles = nullptr;  // a child of the window
    TrayIcon* _tray = nullptr;                // a child of the window
};

// Builds the application object and the window, runs the event loop until the window closes or
// the system asks the program to end, and returns the exit status (0).
int run_app();

// Shows the window and runs the event loop until the window has closed, also when a signal or
// a console event asks the program to end; then the window's close sequence has run.
int exec_main_window(SpammerApp& window);

}  // namespace dravolin::gui
