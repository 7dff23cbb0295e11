#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>

class QTimer;

#include "core/engine/spammer.hpp"
#include "core/input/hotkey_capture_manager.hpp"
#include "core/keys/key.hpp"
#include "core/keys/listed_key.hpp"
#include "gui/run_status.hpp"
#include "profiles/profile_data.hpp"
#include "profiles/profile_store.hpp"

namespace dravolin::gui {

class GuiPoster;

// The program's state behind every view, with no widget: the profile shown with the edits made
// into it, the run's status, the hold policy of the hotkeys, and the requests that the window,
// the tray icon and the command line make. Views read it and listen to its signals; none of
// them reaches another. Everything runs on the GUI thread; the engine's state listener and the
// hotkey manager's callbacks, called on their own threads, only post their work here.
class Session : public QObject {
    Q_OBJECT

  public:
    // Each nullptr becomes the process-wide instance, obtained in this order (tests hand in
    // components made on fakes).
    explicit Session(Spammer* spammer = nullptr, HotkeyCaptureManager* hotkey_manager = nullptr,
                     ProfileStore* profile_store = nullptr, QObject* parent = nullptr);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Spammer& spammer() const { return _spammer; }
    HotkeyCaptureManager& hotkey_manager() const { return _hotkey_manager; }
    ProfileStore& profile_store() const { return _profile_store; }

    // ---- the profile shown ----
    // The profile the window shows, with every edit made since it was shown: the engine's
    // configuration and a save come from it.
    const ProfileData& profile() const { return _profile; }
    // Its keys, each parsed once: when the profile was shown, or as the key list added it.
    const std::vector<ListedKey>& keys() const { return _keys; }
    // A loaded profile becomes the one shown: into the hotkey bindings, the views and the engine.
    // It is also the profile as saved, with no change made to it.
    void apply_profile(const ProfileData& profile);
    // Whether the profile shown differs from the one loaded or last saved.
    bool is_modified() const { return _profile != _saved; }
    // The shown profile was written as `written` (its name may be new, as after Save as): that
    // is now the profile as saved.
    void mark_saved(const ProfileData& written);
    // Edits, each into the shown profile and on to the engine.
    void set_keys(std::vector<ListedKey> keys);
    void set_quick_actions(bool spacebar, bool left_click, bool right_click);
    void set_focus_settings(const std::string& target_windows, bool pause_on_unfocus);
    // The target windows as typed, before Return or leaving the entry reports them: Start, a
    // hotkey and Save take the text the entry shows.
    void set_typed_target_windows(const std::string& target_windows);
    void set_hotkey_enabled(HotkeySlot slot, bool enabled);
    // The profile's pace, and its run limit (nothing: none). A value the engine cannot honour
    // is the caller's to refuse; it is not taken.
    void set_timing(const RunTiming& timing);
    void set_stop_after(const std::optional<StopAfter>& stop_after);

    // ---- the run ----
    const RunStatus& status() const { return _status; }
    // Whether the status shows the engine's state: its own post of a new state may still be on
    // its way.
    bool shows_engine_state() const { return _status.state == _spammer.state(); }
    // The run's figures as last read from the engine: about once a second while a run goes on,
    // nothing while stopped.
    const RunFigures& figures() const { return _figures; }

    // ---- requests, on the GUI thread; each acts as its button or hotkey does ----
    void start();
    void stop();
    void toggle();
    // Asks the views to show the window.
    void show_window();
    // Shows the profile listed under `label`, or else the first named so; the reason when there
    // is none or it does not load (the window then stays as it was, with no message box).
    std::optional<std::string> show_profile(const std::string& label);
    // Asks the window to close the way its close box does (it asks about unsaved changes).
    void quit();
    // Asks the window to close without a question: the program is told to end from outside.
    void end();

    // Who finds and shows a profile by its label for `show_profile`: the window's profile flows.
    using ProfileFinder = std::function<std::optional<std::string>(const std::string& label)>;
    void set_profile_finder(ProfileFinder finder) { _profile_finder = std::move(finder); }

    // The close sequence: the engine first, waiting until its worker has released what it
    // holds, then the listeners. Nothing is saved. Runs once.
    void shut_down();
    bool is_shut_down() const { return _shut_down; }

  signals:
    // The status changed: the state shown, its reason or note, or the toggle hotkey.
    void status_changed(const RunStatus& status);
    // A profile became the one shown; the views show it.
    void profile_shown(const ProfileData& profile);
    // A hotkey slot got the key captured for it.
    void hotkey_captured(HotkeySlot slot, const std::string& key_name);
    // A slot's capture ended and the slot keeps the key it had.
    void hotkey_capture_ended(HotkeySlot slot);
    // What the window says about the bindings after a capture or a profile shown: a key refused,
    // the left button bound to a hold, a profile's key given to two slots; empty when all is
    // well.
    void hotkey_message(const std::string& text);
    void show_window_requested();
    void quit_requested();
    void end_requested();
    // The shown profile became different from its saved form, or the same again.
    void modified_changed(bool modified);
    // The run's figures changed (each second while it goes on, and to none as it stops).
    void figures_changed(const RunFigures& figures);

  private:
    void _setup_callbacks();
    // Binds the shown profile's hotkeys; a key it gives two slots stays with the first.
    std::vector<SharedBinding> _bind_hotkeys();
    void _update_spammer();
    void _update_status_display(SpammerState state);
    void _update_toggle_key();
    void _set_status(RunStatus status);
    // Reads the figures while a run goes on; the timer runs only then.
    void _follow_figures(SpammerState state);
    void _read_figures();
    // After every change of the shown profile or of its saved form.
    void _note_modified();

    // Hotkeys.
    void _on_key_captured(HotkeySlot slot, const Key& key);
    void _on_capture_unbound(const UnboundCapture& unbound);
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
    auto _posting(void (Session::*action)(Params...));

    Spammer& _spammer;
    HotkeyCaptureManager& _hotkey_manager;
    ProfileStore& _profile_store;
    ProfileData _profile;
    // The shown profile as loaded or last saved: an edit away from it is a change to keep.
    ProfileData _saved;
    bool _was_modified = false;
    std::vector<ListedKey> _keys;
    RunStatus _status;
    RunFigures _figures;
    QTimer* _figures_timer;
    ProfileFinder _profile_finder;
    // The hold slots whose key is down.
    std::set<HotkeySlot> _holds_down;
    // Whether a run (RUNNING or PAUSED) was going when the first of them went down.
    bool _was_running_before_hold = false;
    // Whether a focus or right-click hold's own configuration is in the engine.
    bool _hold_config_in_place = false;
    bool _shut_down = false;
    std::shared_ptr<GuiPoster> _poster;
};

}  // namespace dravolin::gui
