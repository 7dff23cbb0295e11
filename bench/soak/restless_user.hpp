#pragma once

// A restless user of the program, one random action at a time from a seeded generator: the
// hotkeys alone, held, overlapping and in bursts; Start and Stop; the key list, the hotkey
// slots, the quick actions, the target windows and the pause flag edited; profiles selected,
// saved, saved as, deleted (into the trash, or not when the question is answered no); the close
// box with unsaved changes (the program started again when it ends); Start and Stop from the
// tray icon's menu; profile files copied, edited, broken, deleted, made read-only and linked in a
// file manager; the command line run from a desktop shortcut (toggle, status, a profile by name,
// several at once); captures given up, and the left button offered to a slot. Between actions its
// own xterm is in front, as a game would be, and the program's window comes to the front only for
// the clicks that need it, with spamming off for every edit, as a careful user does; while
// spamming, it also brings a window that is no target to the front for a moment, rests the mouse on
// the program's window, and opens the tray icon's menu or the profiles' drop-down for a moment.
// What each step must leave in the profile folder is compared with the files after every action;
// what the program presses is watched by the recorder.

#include <X11/Xlib.h>

#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "file_manager_hand.hpp"
#include "injection_watch.hpp"
#include "profile_model.hpp"
#include "program_layout.hpp"
#include "program_process.hpp"
#include "soak_desktop.hpp"
#include "soak_log.hpp"
#include "soak_user_hands.hpp"

namespace dravolin::soak {

struct SoakParts {
    SoakDesktop& desktop;
    SoakUserHands& hands;
    ProgramProcess& program;
    ProfileModel& model;
    InjectionWatch& watch;
    SoakLog& log;
};

class RestlessUser {
  public:
    // `left_out`: names of actions this run does not take (to look past a known fault).
    RestlessUser(SoakParts parts, unsigned long long seed, std::set<std::string> left_out);

    // One action drawn at random among those that make sense now.
    void act();
    long actions() const { return _actions; }
    long profile_mismatches() const { return _mismatches; }
    // Actions after which the program pressed where it may not.
    long gate_faults() const { return _gate_faults; }
    // How often a window that is no target came to the front mid-pass, and the mouse rested on
    // the program's window, with their checks made.
    long window_switches() const { return _window_switches; }
    long rests_on_window() const { return _rests_on_window; }
    // Changes made in the file manager, and the program's boxes and questions answered.
    long file_changes() const { return _hand.changes(); }
    long prompts_answered() const { return _prompts_answered; }
    // The questions and boxes answered, by title and answer ("delete_profile_no").
    const std::map<std::string, long>& answers() const { return _answers; }
    long captures_given_up() const { return _captures_given_up; }
    long left_button_offers() const { return _left_button_offers; }
    long saves_refused() const { return _saves_refused; }
    long menu_statuses() const { return _menu_statuses; }
    long parallel_requests() const { return _parallel_requests; }
    long parallel_failures() const { return _parallel_failures; }
    // Ends after the close box, the program started again each time; ends that were no
    // clean exit where one was due.
    long restarts() const { return _restarts; }
    // The pace, the keys' marks, run limits and chords, as the user changed them, and the checks
    // made of them.
    long speed_changes() const { return _speed_changes; }
    long pace_misses() const { return _pace_misses; }
    long interval_changes() const { return _interval_changes; }
    long limits_reached() const { return _limits_reached; }
    long chords_added() const { return _chords_added; }
    long wheel_added() const { return _wheel_added; }
    long held_marks() const { return _held_marks; }
    long held_switches() const { return _held_switches; }
    // Each change of the mean delay with the median gaps between presses before and after it,
    // in ms: "50>120:74>163,...".
    const std::string& pace_figures() const { return _pace_figures; }
    long bad_ends() const { return _bad_ends; }
    // Spamming off and nothing pressed any more, as before closing the program.
    void calm_down();
    // The close box, and Discard when the window asks about unsaved changes.
    void close_program();
    // The profile folder against the model once more (after the program has ended).
    void check_profiles(const std::string& when);

    // Every action's name and how often it is drawn, relative to the others.
    static const std::vector<std::pair<std::string, int>>& actions_table();

  private:
    // false: not possible now, another is drawn.
    bool _run(const std::string& name);

    int _draw(int count);
    int _between(int low, int high);
    void _pause_ms(int low, int high);

    // Hotkeys, from any window.
    bool _toggle();
    bool _hold(const std::string& type);
    bool _overlapping_holds();
    bool _burst();
    bool _switch_window();
    bool _rest_on_window();
    bool _spamming_by_key();
    bool _tray_start_stop();
    bool _menu_open();
    // The program's popup that opened after `before`, once it has; nothing after a while.
    std::optional<SoakDesktop::Area> _wait_for_popup(const std::vector<Window>& before);
    std::optional<SoakDesktop::Area> _open_tray_menu(const std::vector<Window>& before);
    void _expect_menu_status(const std::string& what, int open_ms);
    void _hotkey(const std::string& name, bool press);
    void _tap_hotkey(const std::string& name);
    std::vector<std::string> _usable_holds() const;
    const HotkeyConfig& _slot(const std::string& type) const;
    HotkeyConfig& _slot(const std::string& type);

    // The command line, run from the xterm as a desktop shortcut runs it.
    bool _command_toggle();
    bool _command_status();
    bool _command_profile();
    bool _command_burst();
    // Runs it with `arguments` and notes what it printed; a fault unless it ended with `status`
    // and printed a status line that reads "Stopped" exactly when `stopped` (when given).
    void _command(const std::vector<std::string>& arguments, const std::string& status,
                  std::optional<bool> stopped);

    // Clicks on the window.
    bool _start_button();
    bool _stop_button();
    bool _add_typed_key();
    bool _remove_key();
    bool _capture_key();
    bool _capture_hotkey();
    std::string _free_hotkey();
    void _capture_into(const std::string& type, const std::string& key);
    bool _left_to_slot();
    bool _abandon_hotkey_capture();
    bool _switch_slot_enabled();
    bool _switch_quick_action();
    void _flip_quick_action(int index);
    bool _switch_pause();
    bool _type_target_windows();
    bool _select_profile();
    bool _save();
    bool _save_as();
    bool _delete();
    bool _close_box();
    void _start_again();

    // The SPEED section and the keys' marks (restless_user_run_settings.cpp).
    bool _change_speed();
    // The mean delay's field focused, the section unfolded, when it is in view.
    bool _focus_speed_delay();
    // From the field `tabs` Tabs past the mean delay's back to the fold button, which folds.
    void _fold_speed(int tabs);
    void _tabs(int count, bool back);
    void _check_pace(std::optional<long> before, double old_delay, double new_delay);
    bool _run_limit();
    void _set_limit(std::optional<int> presses);
    bool _wait_for_limit(int presses, std::size_t console_from);
    bool _edit_interval();
    void _check_interval(const std::string& name, double seconds);
    bool _mark_held();
    bool _held_switch();
    bool _wait_for_held(unsigned keycode, bool down, std::chrono::milliseconds patience);
    bool _add_chord(bool capture);
    // The editor of the tag at `index`, opened by a click on the tag; false when the tags shown
    // are not the keys listed.
    bool _open_tag_editor(std::size_t index);
    void _close_stray_editor();
    std::optional<double> _interval_of(const std::string& name) const;
    bool _is_held(const std::string& name) const;
    // The model's marks as the program keeps them: in list order, for listed keys only.
    void _set_marks(const std::string& name, std::optional<double> interval, bool held);
    // One-letter keys of the list, by index, that `wanted` accepts.
    std::vector<std::size_t> _letter_keys(bool held_only) const;
    // Whether the tags of `keys` with those marks stay on one row, as the offsets need.
    bool _tags_fit(const ProfileData& profile) const;
    // The shown profile with `name` added, or its marks changed, fits.
    bool _fits_with(const std::string& name, std::optional<double> interval, bool held) const;
    // The recorder learns which keys are held now, and when they had to go up.
    void _sync_held();
    void _held_must_go_up();

    void _to_program();
    void _dismiss_stray_prompt();
    void _to_prompt(Window prompt);
    void _to_target();
    void _click(Point point);
    void _clear_entry();
    void _select(const std::string& label);
    // A console line written after `from` with that tag, the store's by default.
    void _expect_console_line(const std::string& line, const std::string& after, std::size_t from,
                              const std::string& tag = "[ConfigManager] ");
    // A box or question the program must show now, answered with `key`; false when none came.
    bool _expect_prompt(const std::string& title, KeySym key, const std::string& after);
    bool _answer(ProfileModel::Question question, bool yes, const std::string& after);
    // Whether the write went ahead.
    bool _write(const ProfileModel::Write& write, bool yes, std::size_t console_from,
                const std::string& after);
    // The question about unsaved changes that must come now when the model has them, answered
    // Save, Discard or Cancel: whether what asked goes on.
    bool _settle_unsaved(const std::string& after);
    void _scroll_right_column(bool to_top);
    bool _stop_spamming();
    void _click_stop();
    bool _stop_anyway();
    void _expect_quiet(const std::string& after);
    void _expect_running(const std::string& after);
    bool _presses_something() const;
    bool _only_the_xterm_targeted() const;
    std::optional<bool> _may_press() const;
    void _forbid_presses(unsigned long from, unsigned long to, bool keys, const std::string& what);
    bool _expect_presses(const std::string& after);
    void _check_profiles(const std::string& after);

    SoakParts _parts;
    ProgramLayout _layout;
    std::mt19937_64 _random;
    std::set<std::string> _left_out;
    long _actions = 0;
    long _mismatches = 0;
    long _gate_faults = 0;
    long _window_switches = 0;
    long _rests_on_window = 0;
    long _prompts_answered = 0;
    std::map<std::string, long> _answers;
    long _captures_given_up = 0;
    long _left_button_offers = 0;
    long _saves_refused = 0;
    long _menu_statuses = 0;
    long _parallel_requests = 0;
    long _parallel_failures = 0;
    long _restarts = 0;
    long _bad_ends = 0;
    long _speed_changes = 0;
    long _pace_misses = 0;
    long _interval_changes = 0;
    long _limits_reached = 0;
    long _chords_added = 0;
    long _wheel_added = 0;
    long _held_marks = 0;
    long _held_switches = 0;
    std::string _pace_figures;
    std::vector<Window> _popups_before_editor;
    bool _toggled_on = false;
    FileManagerHand _hand;
};

}  // namespace dravolin::soak
