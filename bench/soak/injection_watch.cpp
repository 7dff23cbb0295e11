#include "injection_watch.hpp"

#include <thread>

namespace dravolin::soak {

namespace {

// Longer than the engine's longest pause between two actions, short of its micro-pauses.
constexpr auto QUIET_SPAN = std::chrono::milliseconds(600);
constexpr auto POLL = std::chrono::milliseconds(20);

}  // namespace

InjectionWatch::InjectionWatch(const Recorder& recorder, const SoakUserHands& hands, SoakLog& log)
    : _recorder(recorder), _hands(hands), _log(log) {}

void InjectionWatch::read() {
    const auto events = _recorder.events_from(_read);
    _read += events.size();
    for (const auto& event : events) {
        _server_time = event.time;
        if (_hands.is_own(event)) continue;
        const long stuck = _tally.stuck_holds();
        _tally.add(event);
        if (_tally.stuck_holds() > stuck) {
            _log.fault("the program held " + std::to_string(_tally.last_hold_ms()) + " ms: " +
                       (event.is_button ? "button " : "keycode ") + std::to_string(event.detail) +
                       ", up at server time " + std::to_string(event.time));
        }
        if (event.press) _last_press = event.received;
    }
}

bool InjectionWatch::wait_until_quiet(std::chrono::milliseconds timeout) {
    const auto deadline = Recorder::Clock::now() + timeout;
    while (true) {
        read();
        const auto now = Recorder::Clock::now();
        const bool keys_up = _tally.unmatched_downs() == 0;
        if (keys_up && now - _last_press >= QUIET_SPAN) return true;
        if (now >= deadline) return false;
        std::this_thread::sleep_for(POLL);
    }
}

bool InjectionWatch::wait_until_released(std::chrono::milliseconds timeout) {
    const auto deadline = Recorder::Clock::now() + timeout;
    while (true) {
        read();
        if (_tally.unmatched_downs() == 0) return true;
        if (Recorder::Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(POLL);
    }
}

bool InjectionWatch::wait_for_press(std::chrono::milliseconds timeout) {
    read();
    const long before = _tally.presses();
    const auto deadline = Recorder::Clock::now() + timeout;
    while (Recorder::Clock::now() < deadline) {
        std::this_thread::sleep_for(POLL);
        read();
        if (_tally.presses() > before) return true;
    }
    return false;
}

}  // namespace dravolin::soak
