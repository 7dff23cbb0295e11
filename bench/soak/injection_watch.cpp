/*
 * Follows the recorder through a running index: each event moves the server time on, and those not
 * the soak user's own go on to the tally, the log and a bounded list of presses. Only read() takes
 * events in, so the queries answer as of its last call, while the waits call it themselves between
 * sleeps. Spans are compared in wrapping server time, quiet and timeouts on the recorder's clock.
 */
#include "injection_watch.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

namespace dravolin::soak {

namespace {

// Longer than the engine's longest pause between two actions, short of its micro-pauses.
constexpr auto QUIET_SPAN = std::chrono::milliseconds(600);
constexpr auto POLL = std::chrono::milliseconds(20);
// Older presses drop off the front, so a span reaching further back than these counts too few.
constexpr std::size_t PRESSES_KEPT = 4096;

// Server time is 32-bit milliseconds and wraps.
bool later(unsigned long time, unsigned long than) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(time - than)) > 0;
}

}  // namespace

// The three references are kept, so what they refer to must outlive the watch.
InjectionWatch::InjectionWatch(const Recorder& recorder, const SoakUserHands& hands, SoakLog& log)
    : _recorder(recorder), _hands(hands), _log(log) {}

void InjectionWatch::read() {
    const auto events = _recorder.events_from(_read);
    _read += events.size();
    for (const auto& event : events) {
        _server_time = event.time;
        if (_hands.is_own(event)) continue;
        // Taken before add(): one event ends at most one hold, so a rise afterwards means this
        // event ended a stuck one and last_hold_ms() is its length.
        const long stuck = _tally.stuck_holds();
        const long late_held = _tally.held_faults_at(event.time);
        _tally.add(event);
        if (_tally.held_faults_at(event.time) > late_held)
            _log.fault("a held key stayed down past a second after it had to go up: keycode " +
                       std::to_string(event.detail) + ", up at server time " +
                       std::to_string(event.time));
        if (_tally.stuck_holds() > stuck) {
            _log.fault("the program held " + std::to_string(_tally.last_hold_ms()) + " ms: " +
                       (event.is_button ? "button " : "keycode ") + std::to_string(event.detail) +
                       ", up at server time " + std::to_string(event.time));
        }
        if (!event.press) continue;
        _last_press = event.received;
        _presses.push_back({event.is_button, event.detail, event.time});
        if (_presses.size() > PRESSES_KEPT) _presses.pop_front();
        if (event.is_button) _log_click(event);
    }
}

void InjectionWatch::_log_click(const Recorder::Event& event) {
    // Asks for the pointer at the moment the event was received, as read() may run well after the
    // click.
    const auto [x, y] = _hands.pointer_at(event.received);
    char text[160];
    std::snprintf(text, sizeof text,
                  "the program pressed button %u at %.3f s (server time %lu), pointer at %d,%d",
                  event.detail, _log.seconds_at(event.received), event.time, x, y);
    _log.note(text);
}

long InjectionWatch::presses_between(unsigned long from, unsigned long to, bool buttons) const {
    long count = 0;
    for (const Press& press : _presses) {
        // `from` is left out and `to` counted, so adjoining spans share no press: one at 200
        // belongs to 100-200, not to 200-300.
        if (press.is_button == buttons && later(press.time, from) && !later(press.time, to))
            ++count;
    }
    return count;
}

long InjectionWatch::presses_of(unsigned keycode, unsigned long from, unsigned long to) const {
    long count = 0;
    for (const Press& press : _presses) {
        count += !press.is_button && press.detail == keycode && later(press.time, from) &&
                 !later(press.time, to);
    }
    return count;
}

std::optional<long> InjectionWatch::median_gap_ms(unsigned long from, unsigned long to) const {
    std::vector<long> gaps;
    std::optional<unsigned long> previous;
    for (const Press& press : _presses) {
        if (!later(press.time, from) || later(press.time, to)) continue;
        if (previous) gaps.push_back(static_cast<long>(press.time - *previous));
        previous = press.time;
    }
    if (gaps.size() < 2) return std::nullopt;
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    // Presses at 100, 150 and 230 give gaps of 50 and 80; with an even number of gaps the upper
    // middle one is returned, here 80.
    return gaps[gaps.size() / 2];
}

bool InjectionWatch::wait_until_quiet(std::chrono::milliseconds timeout) {
    const auto deadline = Recorder::Clock::now() + timeout;
    while (true) {
        read();
        const auto now = Recorder::Clock::now();
        const bool keys_up = _tally.unmatched_downs() == 0;
        // A key still down blocks quiet however long ago it was pressed, a held key included,
        // since unmatched_downs() counts both kinds.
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
        // Checked after the read, so even a zero timeout looks once.
        if (Recorder::Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(POLL);
    }
}

bool InjectionWatch::wait_for_press(std::chrono::milliseconds timeout) {
    read();
    // Counted after a first read, so presses already waiting in the recorder do not pass for new
    // ones. presses() leaves out held keys, so their presses do not end this wait.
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
