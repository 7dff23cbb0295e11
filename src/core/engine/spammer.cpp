#include "core/engine/spammer.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "core/engine/random.hpp"
#include "core/guarded.hpp"
#include "core/log.hpp"
#include "core/platform/thread_priority.hpp"

// The engine's state changes reach its listener through an announcement queue, never with
// the engine lock or the control lock held: start() and stop() may run on a listener's call,
// and stop() waits for the worker, which takes the engine lock to change the state. The
// worker's thread (t_worker_of) never waits for itself: stop() from a listener that runs on the
// worker does not wait for the worker to end.
namespace dravolin {

namespace {

// Between looks at the foreground window, and while there is nothing to press.
constexpr double POLL_SECONDS = 0.1;
constexpr double STOP_WAIT_SECONDS = 1.0;

// The engine whose worker runs on this thread: a listener that stops the engine from the worker
// must not wait for its own thread.
thread_local const Spammer* t_worker_of = nullptr;

}  // namespace

Spammer::Spammer(Humanizer* humanizer, InputHandler* input_handler,
                 WindowFocusManager* window_focus, TimingSource timing)
    : humanizer(humanizer != nullptr ? *humanizer : get_humanizer()),
      input_handler(input_handler != nullptr ? *input_handler : get_input_handler()),
      window_focus(window_focus != nullptr ? *window_focus : get_window_focus_manager()),
      _timing(std::move(timing)),
      _gate(this->window_focus) {}

Spammer::~Spammer() {
    std::thread worker;
    {
        std::lock_guard lock(_mutex);
        if (_run) {
            _run->stop.set();
            _run->may_go_on.set();
        }
        worker = std::move(_thread);
    }
    if (!worker.joinable()) return;
    // Destroyed from a listener on its own worker: that thread ends by itself right after.
    if (worker.get_id() == std::this_thread::get_id()) {
        worker.detach();
    } else {
        worker.join();  // the worker joins its predecessor first, so every worker is gone
    }
}

// ---- configuration -------------------------------------------------------------------------

void Spammer::set_config(SpammerConfig config) {
    std::string targets = config.target_windows;
    bool pause_on_unfocus = config.pause_on_unfocus;
    {
        std::lock_guard lock(_mutex);
        _config = std::move(config);
        _gather_actions();
    }
    _gate.configure(targets, pause_on_unfocus);
}

void Spammer::set_keys(std::vector<ListedKey> keys) {
    std::lock_guard lock(_mutex);
    _config.keys = std::move(keys);
    _gather_actions();
}

void Spammer::set_quick_actions(bool spacebar, bool left_click, bool right_click) {
    std::lock_guard lock(_mutex);
    _config.spacebar_enabled = spacebar;
    _config.left_click_enabled = left_click;
    _config.right_click_enabled = right_click;
    _gather_actions();
}

void Spammer::set_window_settings(const std::string& target_windows, bool pause_on_unfocus) {
    {
        std::lock_guard lock(_mutex);
        _config.target_windows = target_windows;
        _config.pause_on_unfocus = pause_on_unfocus;
    }
    _gate.configure(target_windows, pause_on_unfocus);
}

void Spammer::on_state_change(StateCallback callback) {
    auto stored = callback ? std::make_shared<const StateCallback>(std::move(callback)) : nullptr;
    std::lock_guard lock(_mutex);
    _on_state_change = std::move(stored);
}

void Spammer::on_action(ActionCallback callback) {
    auto stored = callback ? std::make_shared<const ActionCallback>(std::move(callback)) : nullptr;
    std::lock_guard lock(_mutex);
    _on_action = std::move(stored);
}

std::vector<std::string> Spammer::_get_enabled_actions() const {
    std::vector<std::string> names;
    for (const Action& action : _actions) names.push_back(action.text);
    return names;
}

// The listed keys come parsed; the quick actions are parsed once for the process.
void Spammer::_gather_actions() {
    static const Action SPACE = ListedKey::parse("space");
    static const Action LEFT_CLICK = ListedKey::parse("left_click");
    static const Action RIGHT_CLICK = ListedKey::parse("right_click");
    _actions = _config.keys;
    if (_config.spacebar_enabled) _actions.push_back(SPACE);
    if (_config.left_click_enabled) _actions.push_back(LEFT_CLICK);
    if (_config.right_click_enabled) _actions.push_back(RIGHT_CLICK);
}

// ---- state and control ---------------------------------------------------------------------

Spammer::Announcement Spammer::_set_state(SpammerState state) {
    if (_state == state) return std::nullopt;
    _state = state;
    return _announcements.make(state);
}

void Spammer::_announce(Announcement change) {
    _announcements.announce(change, [this](SpammerState state) { _call_state_listener(state); });
}

void Spammer::_call_state_listener(SpammerState state) {
    std::shared_ptr<const StateCallback> listener;
    {
        std::lock_guard lock(_mutex);
        listener = _on_state_change;
    }
    if (!listener) return;
    log_failure("[Spammer] Error in state change callback: ", [&] { (*listener)(state); });
}

void Spammer::_start_worker() {
    auto run = std::make_shared<Run>();
    run->may_go_on.set();
    run->predecessor = std::move(_thread);
    try {
        _thread = std::thread([this, run] { _run_loop(run); });
    } catch (...) {
        _thread = std::move(run->predecessor);
        throw;
    }
    _run = std::move(run);
}

Spammer::Announcement Spammer::_start() {
    std::lock_guard lock(_mutex);
    if (_state == SpammerState::RUNNING) return std::nullopt;
    if (_state == SpammerState::STOPPED && !input_handler.is_available()) {
        log_line(
            "[Spammer] Cannot start: no input injection is available, nothing could be pressed");
        return std::nullopt;
    }
    if (_state == SpammerState::STOPPED) {
        try {
            _start_worker();
        } catch (const std::exception& error) {
            log_line(std::string("[Spammer] Error: ") + error.what());
            return std::nullopt;
        }
    } else {
        // PAUSED: the run's worker is still there and goes on, as after resume.
        _run->stop.clear();
        _run->may_go_on.set();
    }
    return _set_state(SpammerState::RUNNING);
}

Spammer::Announcement Spammer::_stop() {
    std::shared_ptr<Run> run;
    {
        std::lock_guard lock(_mutex);
        if (_state == SpammerState::STOPPED) return std::nullopt;
        run = _run;
        run->stop.set();
        run->may_go_on.set();  // a worker waiting at the top of a pass wakes and sees the stop
    }
    if (t_worker_of != this) _wait_for_worker(run, STOP_WAIT_SECONDS);
    std::lock_guard lock(_mutex);
    return _set_state(SpammerState::STOPPED);
}

// true when the run's worker has ended. Its handle is joined then; a worker that outlives the
// wait keeps running to its next look at its own stop flag and is joined by the next worker or
// by the destructor.
bool Spammer::_wait_for_worker(const std::shared_ptr<Run>& run, double timeout) {
    if (!run->finished.wait_for(timeout)) return false;
    std::thread worker;
    {
        std::lock_guard lock(_mutex);
        if (_run == run) worker = std::move(_thread);
    }
    if (worker.joinable()) worker.join();
    return true;
}

void Spammer::start() {
    Announcement announcement;
    {
        std::lock_guard control(_control_mutex);
        announcement = _start();
    }
    _announce(announcement);
}

void Spammer::stop() {
    Announcement announcement;
    {
        std::lock_guard control(_control_mutex);
        announcement = _stop();
    }
    _announce(announcement);
}

void Spammer::toggle() {
    Announcement announcement;
    {
        std::lock_guard control(_control_mutex);
        announcement = state() == SpammerState::STOPPED ? _start() : _stop();
    }
    _announce(announcement);
}

void Spammer::pause() {
    Announcement announcement;
    {
        std::lock_guard control(_control_mutex);
        std::lock_guard lock(_mutex);
        // A stopped run's flag stays set, so that a worker still ending is never held back.
        if (_state == SpammerState::STOPPED) return;
        _run->may_go_on.clear();
        if (_state == SpammerState::RUNNING) {
            _pause_reason = PauseReason::REQUESTED;
            announcement = _set_state(SpammerState::PAUSED);
        }
    }
    _announce(announcement);
}

void Spammer::resume() {
    Announcement announcement;
    {
        std::lock_guard control(_control_mutex);
        std::lock_guard lock(_mutex);
        if (_run) _run->may_go_on.set();
        if (_state == SpammerState::PAUSED) announcement = _set_state(SpammerState::RUNNING);
    }
    _announce(announcement);
}

bool Spammer::release_all(double timeout) {
    stop();
    std::shared_ptr<Run> run;
    {
        std::lock_guard lock(_mutex);
        run = _run;
    }
    // On the worker itself (a listener) no action is in progress.
    if (!run || t_worker_of == this) return true;
    return _wait_for_worker(run, timeout);
}

// ---- reading -------------------------------------------------------------------------------

SpammerState Spammer::state() const {
    std::lock_guard lock(_mutex);
    return _state;
}

SpammerConfig Spammer::config() const {
    std::lock_guard lock(_mutex);
    return _config;
}

bool Spammer::is_running() const {
    return state() == SpammerState::RUNNING;
}

bool Spammer::is_paused() const {
    return state() == SpammerState::PAUSED;
}

PauseReason Spammer::pause_reason() const {
    std::lock_guard lock(_mutex);
    return _pause_reason;
}

bool Spammer::clicks_held_back() const {
    std::lock_guard lock(_mutex);
    return _clicks_held_back;
}

long long Spammer::action_count() const {
    std::lock_guard lock(_mutex);
    return _action_count;
}

double Spammer::presses_per_second() const {
    return 0.0;
}

std::optional<RunRemaining> Spammer::remaining() const {
    return std::nullopt;
}

std::vector<std::string> Spammer::enabled_actions() const {
    std::lock_guard lock(_mutex);
    return _get_enabled_actions();
}

bool Spammer::can_press_any_action() const {
    std::lock_guard lock(_mutex);
    return std::any_of(_actions.begin(), _actions.end(),
                       [&](const Action& action) { return input_handler.can_press(action.key); });
}

nlohmann::ordered_json Spammer::get_stats() const {
    std::lock_guard lock(_mutex);  // the worker draws from the humanizer under it too
    nlohmann::ordered_json stats;
    stats["state"] = state_name(_state);
    stats["action_count"] = _action_count;
    stats["session_duration"] = _session_start ? wall_clock_seconds() - *_session_start : 0.0;
    stats["enabled_actions"] = _get_enabled_actions();
    stats["humanizer_stats"] = humanizer.get_stats();
    return stats;
}

// ---- the worker ----------------------------------------------------------------------------

double Spammer::_draw_press_duration() {
    if (_timing.press_duration) return _timing.press_duration();
    std::lock_guard lock(_mutex);
    return humanizer.get_press_duration();
}

double Spammer::_draw_delay() {
    if (_timing.delay) return _timing.delay();
    std::lock_guard lock(_mutex);
    return humanizer.get_delay();
}

void Spammer::_run_loop(const std::shared_ptr<Run>& run) {
    raise_current_thread_priority(ThreadPriority::high);
    t_worker_of = this;
    // A worker that outlived stop's wait finishes before this run draws or presses anything.
    if (run->predecessor.joinable()) run->predecessor.join();
    {
        std::lock_guard lock(_mutex);
        _action_count = 0;
        _clicks_held_back = false;
        _session_start = wall_clock_seconds();
        humanizer.reset();
    }
    log_line("[Spammer] Started spamming");
    const bool failed = !log_failure("[Spammer] Error: ", [&] { _run_passes(*run); });
    log_line("[Spammer] Stopped. Total actions: " + std::to_string(action_count()));
    // A failed run ends like a stopped one (the input handler has released its press).
    Announcement announcement;
    if (failed) {
        std::lock_guard lock(_mutex);
        if (!run->stop.is_set()) {
            run->stop.set();
            announcement = _set_state(SpammerState::STOPPED);
        }
    }
    run->finished.set();
    _announce(announcement);
}

void Spammer::_run_passes(const Run& run) {
    while (!run.stop.is_set()) {
        run.may_go_on.wait();
        if (run.stop.is_set()) break;
        if (!_run_pass(run)) break;
    }
}

// The foreground gate's state changes, made only for a run that has not been stopped. A pause
// requested through `pause` is left alone: its worker waits at the top of the next pass.
void Spammer::_on_gate(const Run& run, std::optional<PauseReason> blocked) {
    Announcement announcement;
    bool newly_elevated = false;
    {
        std::lock_guard lock(_mutex);
        if (run.stop.is_set()) return;
        const bool was_elevated =
            _state == SpammerState::PAUSED && _pause_reason == PauseReason::ELEVATED_IN_FRONT;
        newly_elevated = blocked == PauseReason::ELEVATED_IN_FRONT && !was_elevated;
        if (blocked && _state != SpammerState::PAUSED) {
            _pause_reason = *blocked;
            announcement = _set_state(SpammerState::PAUSED);
        } else if (blocked && _pause_reason != *blocked && run.may_go_on.is_set()) {
            _pause_reason = *blocked;
            announcement = _announcements.make(SpammerState::PAUSED);
        } else if (!blocked && _state == SpammerState::PAUSED && run.may_go_on.is_set()) {
            announcement = _set_state(SpammerState::RUNNING);
        }
    }
    if (newly_elevated) {
        log_line(
            "[Spammer] The window in front runs as administrator; the system drops input sent "
            "to it. Run this program as administrator to reach it.");
    }
    _announce(announcement);
}

// Looked at before every press, not once a pass: a player who switches to a chat window in the
// middle of a pass must not get the rest of the pass typed into it. A pass cut here goes on
// where it was once the window in front may have its input again; a pause requested while it
// waited holds it until resumed.
bool Spammer::_wait_for_gate(const Run& run) {
    bool waited = false;
    for (;;) {
        std::optional<PauseReason> blocked = _gate.blocks_input();
        if (!blocked && (!waited || run.may_go_on.is_set())) {
            if (waited) _on_gate(run, blocked);
            return !run.stop.is_set();
        }
        if (blocked) _on_gate(run, blocked);
        waited = true;
        if (!run.may_go_on.is_set()) run.may_go_on.wait();
        if (run.stop.wait_for(blocked ? POLL_SECONDS : 0.0)) return false;
    }
}

// A click lands under the pointer, whichever window is in front: with the pointer on this
// program's window it would press its buttons (Delete, a check box). Such a click is skipped;
// the keys of the pass go on.
bool Spammer::_click_held_back(const Run& run, const Key& action) {
    if (!action.is_click()) return false;
    bool held_back = _gate.holds_back(action);
    _set_clicks_held_back(run, held_back);
    return held_back;
}

void Spammer::_set_clicks_held_back(const Run& run, bool held_back) {
    Announcement announcement;
    {
        std::lock_guard lock(_mutex);
        if (_clicks_held_back == held_back || run.stop.is_set()) return;
        _clicks_held_back = held_back;
        if (_state == SpammerState::RUNNING) {
            announcement = _announcements.make(SpammerState::RUNNING);
        }
    }
    log_line(held_back ? "[Spammer] Clicks held back: the pointer rests on this program's window"
                       : "[Spammer] Clicks resumed: the pointer has left this program's window");
    _announce(announcement);
}

// One pass; false when the stop flag was found set before an action.
bool Spammer::_run_pass(const Run& run) {
    std::optional<PauseReason> blocked = _gate.blocks_input();
    // Also with the flag off: a run paused before the flag was switched off goes on.
    _on_gate(run, blocked);
    if (blocked) {
        run.stop.wait_for(POLL_SECONDS);
        return true;
    }
    std::vector<Action> actions;
    {
        std::lock_guard lock(_mutex);
        actions = _actions;
    }
    // Clicks switched off while they were held back: nothing is held back any more.
    if (std::none_of(actions.begin(), actions.end(),
                     [](const Action& action) { return action.key.is_click(); })) {
        _set_clicks_held_back(run, false);
    }
    if (actions.empty()) {
        run.stop.wait_for(POLL_SECONDS);
        return true;
    }
    get_random().shuffle(actions);
    bool any_sent = false;
    for (const Action& action : actions) {
        if (run.stop.is_set()) return false;
        // The first press follows the look above at once.
        if (&action != &actions.front() && !_wait_for_gate(run)) return false;
        if (_click_held_back(run, action.key)) continue;
        // An action that sent nothing (a key the backend does not know) takes no time at all.
        auto released = _perform_action(action);
        if (!released) continue;
        any_sent = true;
        // Measured from the release, so the receiver sees the drawn gap, not gap + overhead.
        precise_sleep_until(*released + to_clock_duration(_draw_delay()));
    }
    // Nothing could be pressed: wait as with an empty list instead of spinning.
    if (!any_sent) run.stop.wait_for(POLL_SECONDS);
    return true;
}

// The moment the release was sent; nothing when the action sent nothing, which is neither
// counted nor told to the action listener.
std::optional<Clock::time_point> Spammer::_perform_action(const Action& action) {
    if (!input_handler.perform_action(action.key, _draw_press_duration())) return std::nullopt;
    Clock::time_point released = Clock::now();
    std::shared_ptr<const ActionCallback> listener;
    {
        std::lock_guard lock(_mutex);
        _action_count += 1;
        listener = _on_action;
    }
    // A failing action listener is ignored; the run goes on.
    if (listener) failure_of([&] { (*listener)(action.text); });
    return released;
}

Spammer& get_spammer() {
    static Spammer instance;
    return instance;
}

}  // namespace dravolin
