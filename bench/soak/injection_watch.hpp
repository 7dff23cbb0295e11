#pragma once

// Reads the recorder as the soak goes: the program's events (those of the core XTest devices, not
// the soak user's) go into the tally, and the time of the program's latest press tells whether
// it is pressing anything at the moment. The program's button presses go into the log with where
// the pointer was, as its clicks land there.

#include <chrono>
#include <deque>
#include <optional>
#include <set>

#include "injection_tally.hpp"
#include "soak_log.hpp"
#include "soak_user_hands.hpp"

namespace dravolin::soak {

class InjectionWatch {
  public:
    using Recorder = test_support::RawEventRecorder;

    // Holds past the stuck-key bound go to `log` as faults as they end.
    InjectionWatch(const Recorder& recorder, const SoakUserHands& hands, SoakLog& log);

    // Takes in what the recorder has received since the last call.
    void read();
    const InjectionTally& tally() const { return _tally; }
    // What the tally must know of held keys and modifiers (see there).
    void set_held(std::set<unsigned> keycodes) { _tally.set_held(std::move(keycodes)); }
    void set_modifiers(std::set<unsigned> keycodes) { _tally.set_modifiers(std::move(keycodes)); }
    void release_due(unsigned long time) { _tally.release_due(time); }

    // Waits until the program has pressed nothing for a while; false when it kept pressing
    // until `timeout`.
    bool wait_until_quiet(std::chrono::milliseconds timeout);
    // Waits until the program holds no key or button down; false when one still is at
    // `timeout`.
    bool wait_until_released(std::chrono::milliseconds timeout);
    // Waits for a press of the program after now; false when none came within `timeout`.
    bool wait_for_press(std::chrono::milliseconds timeout);
    // The server time of the latest event seen, of anyone.
    unsigned long server_time() const { return _server_time; }
    // The program's presses of buttons (or of keys) after server time `from`, up to `to`,
    // among those read so far.
    long presses_between(unsigned long from, unsigned long to, bool buttons) const;
    // The program's presses of the key with that keycode in that span.
    long presses_of(unsigned keycode, unsigned long from, unsigned long to) const;
    // The median time between two presses in that span (keys and buttons), in ms; nothing with
    // fewer than three presses.
    std::optional<long> median_gap_ms(unsigned long from, unsigned long to) const;

  private:
    struct Press {
        bool is_button;
        unsigned detail;
        unsigned long time;
    };
    void _log_click(const Recorder::Event& event);

    const Recorder& _recorder;
    const SoakUserHands& _hands;
    SoakLog& _log;
    std::size_t _read = 0;
    InjectionTally _tally;
    Recorder::Clock::time_point _last_press{};
    unsigned long _server_time = 0;
    // The latest presses, enough for the few seconds an action watches.
    std::deque<Press> _presses;
};

}  // namespace dravolin::soak
