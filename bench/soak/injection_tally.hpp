#pragma once

// What the program pressed, from the recorder's events of the core XTest devices, in server time:
// every press with its release, the longest time a key or button stayed down, and what is
// still down. A key marked held is down for a whole run by right: it is judged apart, by the
// moments it had to go up (a stop, a window that is no target in front); a modifier left down is
// a fault of its own, as it changes every key the user types afterwards.

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../../tests/x11/raw_event_recorder.hpp"

namespace dravolin::soak {

class InjectionTally {
  public:
    using Event = test_support::RawEventRecorder::Event;

    void add(const Event& event);

    // The keycodes of the keys marked held now: their downs from here on are held ones.
    void set_held(std::set<unsigned> keycodes) { _held = std::move(keycodes); }
    // The keycodes of the modifiers (Shift, Control, Alt, Super on either side).
    void set_modifiers(std::set<unsigned> keycodes) { _modifiers = std::move(keycodes); }
    // Every held key down at server time `time` must be up within UNMATCHED_MS of it.
    void release_due(unsigned long time);
    // Held keys that stayed down past such a moment, counted when they came up late and, still
    // down at server time `now`, once they are late.
    long held_faults_at(unsigned long now) const;
    // Modifiers that stayed down longer than UNMATCHED_MS, released or still down at `now`.
    long modifier_faults_at(unsigned long now) const;
    // Whether the held key with that keycode is down now, as far as read.
    bool held_down(unsigned keycode) const { return _held_since.count(keycode) != 0; }
    // How long it has been down at server time `now`; 0 when it is up.
    long held_down_ms(unsigned keycode, unsigned long now) const;
    long held_presses() const { return _held_presses; }
    // Turns of the wheel (buttons 4 to 7) the program sent.
    long wheel_notches() const { return _wheel_notches; }

    long presses() const { return _presses; }
    // Downs without their up so far, a press in flight and a held key among them.
    long unmatched_downs() const {
        return static_cast<long>(_down_since.size() + _held_since.size());
    }
    // Downs whose up has not come within UNMATCHED_MS by server time `now`: keys left stuck. A
    // held key counts among the held faults instead.
    long unmatched_downs_at(unsigned long now) const;
    long longest_hold_ms() const { return _longest_hold_ms; }
    long last_hold_ms() const { return _last_hold_ms; }
    // A press of a key that was already down, or a release of one that was not.
    long out_of_order() const { return _out_of_order; }
    // Holds past the stuck-key bound, and a description of the longest.
    long stuck_holds() const { return _stuck_holds; }
    const std::string& longest_hold_what() const { return _longest_what; }
    // How long the oldest key still down has been held at server time `now`.
    long oldest_down_ms(unsigned long now) const;
    // The hold that `percent` of all holds so far did not pass, in ms (past a second: 1000).
    long hold_percentile_ms(double percent) const;
    // Holds longer than the engine's longest draw: a late release, by the program or the server.
    long late_holds() const { return _late_holds; }

    static constexpr long STUCK_MS = 100;
    // Far past the longest hold the engine draws, and past a busy server's delays.
    static constexpr long UNMATCHED_MS = 1000;
    // The engine's longest hold at its default pace, and a millisecond of the server's rounding.
    static constexpr long LATE_MS = 41;

  private:
    using Key = std::pair<bool, unsigned>;  // is_button, detail
    void _release(const Key& key, unsigned long time);
    void _release_held(unsigned keycode, unsigned long time);
    // The first moment after `since` at which a held key had to go up.
    std::optional<unsigned long> _due_after(unsigned long since) const;

    std::map<Key, unsigned long> _down_since;
    long _presses = 0;
    long _longest_hold_ms = 0;
    long _last_hold_ms = 0;
    long _out_of_order = 0;
    long _stuck_holds = 0;
    long _late_holds = 0;
    // Holds by their length in ms, the last bucket for a second and more.
    std::array<long, UNMATCHED_MS + 1> _hold_counts{};
    std::string _longest_what;
    std::set<unsigned> _held;
    std::set<unsigned> _modifiers;
    std::map<unsigned, unsigned long> _held_since;
    // In server time order.
    std::vector<unsigned long> _dues;
    long _held_presses = 0;
    long _late_held = 0;
    long _late_modifiers = 0;
    long _wheel_notches = 0;
};

}  // namespace dravolin::soak
