#include "core/engine/spammer.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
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

std::string amount_text(double amount, const char* one, const char* many) {
    char number[32];
    std::snprintf(number, sizeof number, "%g", amount);
    return std::string(number) + " " + (amount == 1.0 ? one : many);
}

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
      _own_pace(this->humanizer.config),
      _gate(this->window_focus) {}

Spammer::~Spammer() {
    std::thread worker;
    {
        std::lock_guard lock(_mutex);
        if (_run) {
            _run->stop.set();
            _run->may_go_on.set();
            _run->wake.set();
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
        // The next draw follows a pace changed mid-run; draws are made under this lock.
        if (_state != SpammerState::STOPPED) humanizer.config = _pace();
    }
    _gate.configure(targets, pause_on_unfocus);
    _wake_worker();
}

void Spammer::set_keys(std::vector<ListedKey> keys) {
    std::lock_guard lock(_mutex);
    _config.keys = std::move(keys);
    _gather_actions();
    if (_run) _run->wake.set();
}

void Spammer::set_quick_actions(bool spacebar, bool left_click, bool right_click) {
    std::lock_guard lock(_mutex);
    _config.spacebar_enabled = spacebar;
    _config.left_click_enabled = left_click;
    _config.right_click_enabled = right_click;
    _gather_actions();
    if (_run) _run->wake.set();
}

void Spammer::set_window_settings(const std::string& target_windows, bool pause_on_unfocus) {
    {
        std::lock_guard lock(_mutex);
        _config.target_windows = target_windows;
        _config.pause_on_unfocus = pause_on_unfocus;
    }
    _gate.configure(target_windows, pause_on_unfocus);
    _wake_worker();
}

void Spammer::_wake_worker() {
    std::lock_guard lock(_mutex);
    if (_run) _run->wake.set();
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
    _pass_actions.clear();
    _held_keys.clear();
    for (const Action& action : _actions) {
        if (action.held) {
            _held_keys.push_back(action.key);
        } else {
            _pass_actions.push_back(action);
        }
    }
}

// The profile's pace; the default one is the humanizer's own constants, so that a humanizer
// handed in with constants of its own keeps them.
HumanizerConfig Spammer::_pace() const {
    return _config.timing.is_default() ? _own_pace : _config.timing.humanizer_config();
}

// A limit in minutes counts the whole run from its start, the time it spent paused included: a
// player who sets "30 minutes" reads it on the clock.
std::optional<Clock::time_point> Spammer::_limit_end() const {
    std::lock_guard lock(_mutex);
    if (!_run_started || !_config.stop_after) return std::nullopt;
    if (_config.stop_after->unit != StopAfter::Unit::minutes) return std::nullopt;
    return *_run_started + to_clock_duration(_config.stop_after->amount * 60.0);
}

// What the run's limit reached reads as ("30 presses", "0.5 minutes"); nothing before it.
std::optional<std::string> Spammer::_limit_reached() const {
    std::optional<Clock::time_point> end = _limit_end();
    std::lock_guard lock(_mutex);
    if (!_config.stop_after) return std::nullopt;
    const double amount = _config.stop_after->amount;
    if (_config.stop_after->unit == StopAfter::Unit::presses) {
        if (static_cast<double>(_action_count) < amount) return std::nullopt;
        return amount_text(amount, "press", "presses");
    }
    if (!end || Clock::now() < *end) return std::nullopt;
    return amount_text(amount, "minute", "minutes");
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
    auto run = std::make_shared<Run>(input_handler);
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
        // PAUSED: the run's worker is still there and goes on, as after resume. Its stop flag
        // is clear unless it is ending by itself (at its limit), which it then does.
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
        run->may_go_on.set();  // a worker waiting for a resume wakes and sees the stop
        run->wake.set();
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
        _run->wake.set();  // a sleeping worker lets its held keys up now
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
    std::lock_guard lock(_mutex);
    if (_state == SpammerState::STOPPED || !_run_started) return 0.0;
    return _rate.per_second(Clock::now());
}

std::optional<RunRemaining> Spammer::remaining() const {
    std::optional<Clock::time_point> end = _limit_end();
    std::lock_guard lock(_mutex);
    if (_state == SpammerState::STOPPED || !_run_started || !_config.stop_after) {
        return std::nullopt;
    }
    RunRemaining left;
    if (end) {
        left.seconds = std::max(0.0, std::chrono::duration<double>(*end - Clock::now()).count());
    } else {
        auto limit = static_cast<long long>(_config.stop_after->amount);
        left.presses = std::max(0LL, limit - _action_count);
    }
    return left;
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
    _begin_run();
    log_line("[Spammer] Started spamming");
    const bool failed = !log_failure("[Spammer] Error: ", [&] { _run_passes(*run); });
    _end_run(*run, failed);
}

void Spammer::_begin_run() {
    std::lock_guard lock(_mutex);
    _action_count = 0;
    _clicks_held_back = false;
    _session_start = wall_clock_seconds();
    _run_started = Clock::now();
    _rate.restart(*_run_started);
    humanizer.config = _pace();
    humanizer.reset();
}

// Every way out of a run comes here: the held keys go up before the run is told ended. A run
// that failed or reached its limit ends like a stopped one (the input handler has released its
// press).
void Spammer::_end_run(Run& run, bool failed) {
    log_failure("[Spammer] Error: ", [&] { run.held.let_all_up(); });
    if (run.limit_reached) log_line("[Spammer] Run limit reached: " + *run.limit_reached);
    log_line("[Spammer] Stopped. Total actions: " + std::to_string(action_count()));
    Announcement announcement;
    if (failed || run.limit_reached) {
        std::lock_guard lock(_mutex);
        run.stop.set();
        if (_run.get() == &run) announcement = _set_state(SpammerState::STOPPED);
    }
    run.finished.set();
    _announce(announcement);
}

void Spammer::_run_passes(Run& run) {
    while (_wait_while_paused(run) && _run_pass(run)) {
    }
}

bool Spammer::_ends(Run& run) {
    if (run.stop.is_set()) return true;
    run.limit_reached = _limit_reached();
    if (!run.limit_reached) return false;
    run.stop.set();
    return true;
}

bool Spammer::_wait_while_paused(Run& run) {
    if (!run.may_go_on.is_set()) run.held.let_all_up();
    // The run's minutes go on while it is paused: it ends there at its limit.
    while (!run.may_go_on.is_set()) {
        std::optional<Clock::time_point> end = _limit_end();
        if (!end) {
            run.may_go_on.wait();
        } else if (!run.may_go_on.wait_until(*end) && _ends(run)) {
            return false;
        }
    }
    return !_ends(run);
}

bool Spammer::_sleep_until(Run& run, Clock::time_point deadline, bool until_woken) {
    for (;;) {
        run.wake.clear();
        if (!_wait_while_paused(run)) return false;
        bool watch_gate;
        {
            std::lock_guard lock(_mutex);
            watch_gate = !_held_keys.empty();
        }
        // A held W must go up when the player switches to a chat window in the middle of a wait.
        if (watch_gate) _look_at_gate(run);
        Clock::time_point now = Clock::now();
        if (now >= deadline) return true;
        Clock::time_point until = std::min(deadline, _limit_end().value_or(deadline));
        if (watch_gate) until = std::min(until, now + to_clock_duration(POLL_SECONDS));
        if (precise_sleep_until(until, run.wake) && until_woken) return !_ends(run);
    }
}

bool Spammer::_sleep_for(Run& run, double seconds) {
    return _sleep_until(run, Clock::now() + to_clock_duration(seconds), true);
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
// where it was once the window in front may have its input again; a pause requested meanwhile
// holds it until resumed.
bool Spammer::_wait_for_gate(Run& run) {
    for (;;) {
        if (!_wait_while_paused(run)) return false;
        if (!_look_at_gate(run)) return !_ends(run);
        if (!_sleep_for(run, POLL_SECONDS)) return false;
    }
}

std::optional<PauseReason> Spammer::_look_at_gate(Run& run) {
    std::optional<PauseReason> blocked = _gate.blocks_input();
    _on_gate(run, blocked);
    _follow_held(run, !blocked);
    return blocked;
}

// A held mouse button follows the rule of clicks: up while the pointer rests on this program's
// window.
void Spammer::_follow_held(Run& run, bool may_send) {
    std::vector<Key> wanted;
    if (may_send && run.may_go_on.is_set() && !run.stop.is_set()) {
        std::lock_guard lock(_mutex);
        wanted = _held_keys;
    }
    std::erase_if(wanted, [&](const Key& key) { return key.is_click() && _gate.holds_back(key); });
    run.held.follow(wanted);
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

// One pass; false when the run ended in it.
bool Spammer::_run_pass(Run& run) {
    // Also with the flag off: a run paused before the flag was switched off goes on.
    if (_look_at_gate(run)) return _sleep_for(run, POLL_SECONDS);
    std::vector<Action> actions;
    KeyIntervals::Pass pass;
    {
        std::lock_guard lock(_mutex);
        actions = _pass_actions;
        pass = _intervals.plan(actions, Clock::now());
    }
    // Clicks switched off while they were held back: nothing is held back any more.
    if (std::none_of(actions.begin(), actions.end(),
                     [](const Action& action) { return action.key.is_click(); })) {
        _set_clicks_held_back(run, false);
    }
    // Every key waits for its interval: sleep until the first is due, or a change comes.
    if (pass.due.empty() && pass.next_due) return _sleep_until(run, *pass.next_due, true);
    if (pass.due.empty()) return _sleep_for(run, POLL_SECONDS);
    get_random().shuffle(pass.due);
    return _press_all(run, std::move(pass.due));
}

bool Spammer::_press_all(Run& run, std::vector<Action> actions) {
    bool any_sent = false;
    for (const Action& action : actions) {
        if (_ends(run)) return false;
        // The first press follows the look above at once.
        if (&action != &actions.front() && !_wait_for_gate(run)) return false;
        if (_click_held_back(run, action.key)) continue;
        // An action that sent nothing (a key the backend does not know) takes no time at all.
        auto released = _perform_action(run, action);
        if (!released) continue;
        any_sent = true;
        // A limit of presses ends the run at its last press, without the delay after it.
        if (_ends(run)) return false;
        // Measured from the release, so the receiver sees the drawn gap, not gap + overhead.
        if (!_sleep_until(run, *released + to_clock_duration(_draw_delay()), false)) return false;
    }
    // Nothing could be pressed: wait as with an empty list instead of spinning.
    return any_sent || _sleep_for(run, POLL_SECONDS);
}

// The moment the release was sent; nothing when the action sent nothing, which is neither
// counted nor told to the action listener.
std::optional<Clock::time_point> Spammer::_perform_action(const Run& run, const Action& action) {
    // A stop ends a long hold early, with the key's release.
    if (!input_handler.perform_action(action.key, _draw_press_duration(), run.stop)) {
        return std::nullopt;
    }
    Clock::time_point released = Clock::now();
    std::shared_ptr<const ActionCallback> listener;
    {
        std::lock_guard lock(_mutex);
        _action_count += 1;
        _intervals.pressed(action.text, released);
        _rate.pressed(released);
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
