#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/engine/event_flag.hpp"
#include "core/engine/humanizer.hpp"
#include "core/engine/injection_activity.hpp"
#include "core/keys/key.hpp"
#include "core/platform/held_input.hpp"
#include "core/platform/injection.hpp"

namespace dravolin {

// Makes an input handler without any backend, as on a machine where none can be opened.
struct NoInjectionBackend {};

// The only component that produces input. Nothing throws out of it.
class InputHandler {
  public:
    // humanizer: nullptr for the process-wide one. backend: nullptr for the platform's own
    // (tests hand in a fake).
    explicit InputHandler(Humanizer* humanizer = nullptr,
                          std::unique_ptr<InjectionBackend> backend = nullptr);
    InputHandler(Humanizer* humanizer, NoInjectionBackend);

    // The operations by name, for scripts, benchmarks and tests that work with names: each
    // parses the name once and goes on with the typed key. The engine presses typed keys only.
    void press_key(const std::string& key, std::optional<double> duration = std::nullopt);
    void key_down(const std::string& key);
    void key_up(const std::string& key);
    void click(MouseButton button = MouseButton::left,
               std::optional<double> duration = std::nullopt);
    void left_click(std::optional<double> duration = std::nullopt);
    void right_click(std::optional<double> duration = std::nullopt);
    void middle_click(std::optional<double> duration = std::nullopt);
    // true when the press was sent: false for a key the backend has none for, without a
    // backend, or when the backend failed.
    bool perform_action(const Key& action, std::optional<double> duration = std::nullopt);
    // The same, with a hold that ends early, released at once, when `cut` is set: a stop never
    // waits out a hold of seconds.
    bool perform_action(const Key& action, double duration, const EventFlag& cut);
    bool perform_action(const std::string& action, std::optional<double> duration = std::nullopt);
    bool perform_action(MouseButton action, std::optional<double> duration = std::nullopt);
    // Whether perform_action could press the action, asked the same way but sending nothing and
    // printing nothing: false for a key the backend has none for, a blank name, and without
    // a backend. Any thread may ask.
    bool can_press(const Key& action) const;
    bool can_press(const std::string& action) const;
    nlohmann::ordered_json get_backend_info() const;
    // Whether the action presses a mouse button (a click lands under the pointer): the mouse
    // action names and the side buttons "mouse_4" and "mouse_5".
    static bool is_click(const std::string& action);
    // Whether a backend could be opened; without one every action does nothing.
    bool is_available() const { return _injector != nullptr; }

    // A key held down for a whole run (a key marked held): down now, up at let_up. Each goes
    // through the held-input record like a press, so a killed run's next start releases it, and
    // close_for_exit lets it up. hold_down is false when the down event was not sent; a key
    // already held down stays as it is.
    bool hold_down(const Key& key);
    void let_up(const Key& key);

    // For the one run that holds the single-instance lock in `folder`, the per-user runtime
    // folder: releases what a run before it left held (one line names it) and from then on
    // keeps the record of what this run holds, so that the next start can do the same. Call
    // before the engine runs. The second form takes a record of the caller's.
    void take_over_held_input(const std::string& folder);
    void take_over_held_input(std::unique_ptr<HeldInputRecord> record);

    // For a process about to end without its close sequence (an exit request the GUI thread did
    // not answer in time): ends a press in progress early with its up event, lets up every key
    // held down for a run, and sends no down event after. Any thread may call it.
    void close_for_exit();

    // When its input was last on its way: this program's windows ask it whether an event they
    // receive may be one of its own.
    const InjectionActivity& activity() const { return _activity; }

    Humanizer& humanizer;
    bool is_windows;

  private:
    void _init_backend();
    void _report_no_backend();
    double _hold_time(std::optional<double> duration);
    // Down, hold, up; the up event follows a sent down event whatever happens in between.
    // false when the down event was not sent.
    bool _hold(const Key& key, double seconds, const EventFlag* cut = nullptr);
    // The hold's wait: until `seconds` have passed, `cut` is set or the process closes for its
    // exit.
    void _wait_hold(double seconds, const EventFlag* cut) const;
    // One event; false when it was not sent (no backend, or a key the backend has none for).
    // A chord is its modifiers' and its base's events.
    bool _send(const Key& key, bool down);
    bool _send_one(const Key& key, bool down);
    void _report_unknown(const Key& key);

    std::string _backend;  // "scancode", "portable", or "none" when no backend could be made
    std::unique_ptr<InjectionBackend> _injector;
    std::unique_ptr<HeldInputRecord> _held_record;  // set once, before the engine runs
    // Held from a down event to its up event: close_for_exit waits on it. Guards _held_down.
    std::mutex _press_mutex;
    std::vector<Key> _held_down;  // by hold_down, until let_up
    std::atomic<bool> _closed{false};
    InjectionActivity _activity;
    std::mutex _reported_mutex;
    std::set<std::string> _reported_unknown;
};

InputHandler& get_input_handler();

}  // namespace dravolin
