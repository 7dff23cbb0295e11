/*
 * Turns keyboard and mouse listener events into hotkey callbacks and key captures. Keys and
 * buttons become CapturedKey values that take the same path: a press is noted as down, may spend a
 * pending skip, and then feeds a capture or is compared with the slots; a release ends the holds
 * on its key. _lock guards the slots, callback lists, capture and skip state and the keys held
 * down; _listeners_mutex guards the listener pair and the retired threads. Callbacks run inside
 * listener handlers and may call stop(), so stopping has a separate path for that case.
 */
#include "core/hotkey_capture_manager.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/log.hpp"

namespace dravolin {

namespace {

// These constants index _hotkeys directly, while _slot_index() uses a type's position in ALL_TYPES
// for the same array. The two orders must stay in step.
constexpr std::size_t TOGGLE_SLOT = 0;
constexpr std::size_t HOLD_SLOT = 1;
constexpr std::size_t FOCUS_HOLD_SLOT = 2;
constexpr std::size_t RIGHT_CLICK_HOLD_SLOT = 3;
// The slots that have a start and an end. The toggle is left out because it fires on the press
// alone.
constexpr std::size_t HOLD_SLOTS[] = {HOLD_SLOT, FOCUS_HOLD_SLOT, RIGHT_CLICK_HOLD_SLOT};

const std::string LOG_TAG = "[HotkeyCaptureManager] ";

// The manager whose listener handler the current thread is running, if any: stop() must not
// wait there for the very thread it runs on.
thread_local const HotkeyCaptureManager* t_handling_for = nullptr;

// Marks the current thread as running a handler of `manager` for the length of a scope. The
// destructor puts back the earlier value instead of null, so a nested handler does not erase the
// mark of the outer one, and it does so even when the handler throws.
struct HandlerScope {
    const HotkeyCaptureManager* previous;
    explicit HandlerScope(const HotkeyCaptureManager* manager) : previous(t_handling_for) {
        t_handling_for = manager;
    }
    ~HandlerScope() { t_handling_for = previous; }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
};

// Overload for callbacks without arguments: they already fit std::function<void()>, so copying the
// list is enough.
std::vector<std::function<void()>> bind_all(
    const std::vector<HotkeyCaptureManager::Callback>& list) {
    return {list.begin(), list.end()};
}

template <typename Callback, typename... Args>
std::vector<std::function<void()>> bind_all(const std::vector<Callback>& list,
                                            const Args&... args) {
    std::vector<std::function<void()>> calls;
    calls.reserve(list.size());
    for (const auto& callback : list) {
        // Callback and arguments are captured by value, so the call stays valid after the lock is
        // let go and the original list or key has changed.
        calls.emplace_back([callback, args...] { callback(args...); });
    }
    return calls;
}

// Accepts null pointers, since a start that failed halfway leaves only one listener or none. Both
// pointers are null afterwards.
void stop_listeners(std::unique_ptr<KeyboardListener>& keyboard,
                    std::unique_ptr<MouseListener>& mouse) {
    if (keyboard) keyboard->stop();
    keyboard.reset();
    if (mouse) mouse->stop();
    mouse.reset();
}

// Without a position the answer is false, so a press that carries none is never ignored because of
// an area.
bool clicks_in(const std::vector<ScreenArea>& areas, std::optional<std::pair<int, int>> at) {
    return at && std::any_of(areas.begin(), areas.end(), [&](const ScreenArea& area) {
               return area.contains(at->first, at->second);
           });
}

// Three outcomes: a missing flag means enabled, a boolean is taken as it is, and anything else
// gives nullopt to mark the entry as malformed.
std::optional<bool> read_enabled(const nlohmann::ordered_json& entry) {
    auto it = entry.find("enabled");
    if (it == entry.end()) return true;
    if (!it->is_boolean()) return std::nullopt;
    return it->get<bool>();
}

// The slot's new key and enabled flag from one configuration entry; nullopt when the entry is
// malformed.
std::optional<HotkeyState> read_config_entry(const nlohmann::ordered_json& entry) {
    if (!entry.is_object()) return std::nullopt;
    HotkeyState state;
    auto key = entry.find("key");
    // A missing key, null and {} all mean that the slot has no key. A string is not empty in this
    // sense, so it counts as given and is refused below for not being an object.
    bool key_given = key != entry.end() && !key->is_null() && !key->empty();
    if (key_given) {
        if (!key->is_object()) return std::nullopt;
        state.key = CapturedKey::from_dict(*key);
    }
    auto enabled = read_enabled(entry);
    if (!enabled) return std::nullopt;
    state.enabled = *enabled;
    return state;
}

}  // namespace

HotkeyCaptureManager::HotkeyCaptureManager(ListenerFactory listeners)
    : _listener_factory(std::move(listeners)) {
    // If either factory is missing, both are replaced, so a given listener is never paired with
    // one of the platform's.
    if (!_listener_factory.keyboard || !_listener_factory.mouse) {
        _listener_factory = platform_listener_factory();
    }
    // Holds stay off until set_enabled() or set_config() turns them on.
    for (std::size_t slot : HOLD_SLOTS) _hotkeys[slot].enabled = false;
}

// The listeners are moved out and stopped with the lock free, because one of their handlers may be
// waiting for it in stop(); with _running already false, that stop() returns without touching
// them. The lock is taken again because _join_retired() expects it held. Must not run on one of
// this manager's listener threads, where _join_retired() returns without waiting.
HotkeyCaptureManager::~HotkeyCaptureManager() {
    std::unique_lock lock(_listeners_mutex);
    _running = false;
    auto keyboard = std::move(_keyboard_listener);
    auto mouse = std::move(_mouse_listener);
    lock.unlock();
    stop_listeners(keyboard, mouse);
    lock.lock();
    _join_retired(lock);
}

// ---- registrations ----

template <typename Function>
void HotkeyCaptureManager::_register(std::vector<Function>& list, Function callback) {
    // A callback added while an event is being handled is first called for a later event, as each
    // event runs copies of the lists.
    std::lock_guard lock(_lock);
    list.push_back(std::move(callback));
}

void HotkeyCaptureManager::on_toggle(Callback callback) {
    _register(_toggle_callbacks, std::move(callback));
}

void HotkeyCaptureManager::on_hold_start(Callback callback) {
    _register(_hold_start_callbacks, std::move(callback));
}

void HotkeyCaptureManager::on_hold_end(Callback callback) {
    _register(_hold_end_callbacks, std::move(callback));
}

void HotkeyCaptureManager::on_focus_hold_start(FocusHoldCallback callback) {
    _register(_focus_hold_start_callbacks, std::move(callback));
}

void HotkeyCaptureManager::on_focus_hold_end(Callback callback) {
    _register(_focus_hold_end_callbacks, std::move(callback));
}

void HotkeyCaptureManager::on_right_click_hold_start(Callback callback) {
    _register(_right_click_hold_start_callbacks, std::move(callback));
}

void HotkeyCaptureManager::on_right_click_hold_end(Callback callback) {
    _register(_right_click_hold_end_callbacks, std::move(callback));
}

void HotkeyCaptureManager::on_key_captured(CaptureCallback callback) {
    _register(_capture_callbacks, std::move(callback));
}

// ---- slots ----

std::optional<std::size_t> HotkeyCaptureManager::_slot_index(std::string_view type) {
    // The position found here is also the index into _hotkeys.
    for (std::size_t i = 0; i < ALL_TYPES.size(); ++i) {
        if (ALL_TYPES[i] == type) return i;
    }
    return std::nullopt;
}

void HotkeyCaptureManager::set_hotkey(const std::string& type, std::optional<CapturedKey> key) {
    auto slot = _slot_index(type);
    if (!slot) return;
    std::lock_guard lock(_lock);
    // nullopt leaves the slot without a key, and then no press matches it.
    _hotkeys[*slot].key = std::move(key);
}

std::optional<CapturedKey> HotkeyCaptureManager::get_hotkey(const std::string& type) const {
    auto slot = _slot_index(type);
    if (!slot) return std::nullopt;
    std::lock_guard lock(_lock);
    return _hotkeys[*slot].key;
}

void HotkeyCaptureManager::set_enabled(const std::string& type, bool enabled) {
    auto slot = _slot_index(type);
    if (!slot) return;
    std::lock_guard lock(_lock);
    // Turning a hold slot off only prevents new holds; one that is active still ends on its key's
    // release. The toggle fires whatever this flag says.
    _hotkeys[*slot].enabled = enabled;
}

bool HotkeyCaptureManager::is_enabled(const std::string& type) const {
    auto slot = _slot_index(type);
    if (!slot) return false;
    std::lock_guard lock(_lock);
    return _hotkeys[*slot].enabled;
}

bool HotkeyCaptureManager::is_active(const std::string& type) const {
    auto slot = _slot_index(type);
    if (!slot) return false;
    std::lock_guard lock(_lock);
    return _hotkeys[*slot].active;
}

// ---- capture mode ----

void HotkeyCaptureManager::start_capture(const std::string& type, std::vector<ScreenArea> ignored) {
    // Checked here so that _handle_capture() can use the slot index of the stored target without
    // testing it.
    if (!_slot_index(type)) return;
    {
        std::lock_guard lock(_lock);
        // A second call during a capture replaces the target and the ignored areas.
        _capturing = true;
        _capture_target = type;
        _capture_ignored = std::move(ignored);
    }
    log_line(LOG_TAG + "Capture mode started for: " + type);
}

void HotkeyCaptureManager::cancel_capture() {
    {
        std::lock_guard lock(_lock);
        _capturing = false;
        _capture_target.reset();
        _capture_ignored.clear();
    }
    log_line(LOG_TAG + "Capture mode cancelled");
}

bool HotkeyCaptureManager::is_capturing() const {
    std::lock_guard lock(_lock);
    return _capturing;
}

std::optional<std::string> HotkeyCaptureManager::get_capture_target() const {
    std::lock_guard lock(_lock);
    return _capture_target;
}

void HotkeyCaptureManager::skip_next_press(std::vector<ScreenArea> ignored) {
    std::lock_guard lock(_lock);
    // The next press report outside the ignored areas will not fire a hotkey. A left click inside
    // them leaves the skip pending.
    _skipping = true;
    _skip_ignored = std::move(ignored);
}

void HotkeyCaptureManager::cancel_skip() {
    std::lock_guard lock(_lock);
    _skipping = false;
    _skip_ignored.clear();
}

// ---- listener events ----

void HotkeyCaptureManager::_on_key_press(const ListenerKey& key) {
    // Keys carry no position, so the ignored areas never apply to them.
    _on_press(CapturedKey::from_listener_key(key), std::nullopt);
}

void HotkeyCaptureManager::_on_key_release(const ListenerKey& key) {
    _on_release(CapturedKey::from_listener_key(key));
}

// Only the left button clicks the controls that start and cancel a capture: a side button
// pressed while the pointer still rests on the slot just clicked is the key meant.
void HotkeyCaptureManager::_on_mouse_click(int x, int y, ListenerButton button, bool pressed) {
    // Buttons become CapturedKey values like keys do, so a mouse button can be captured and used
    // as a hotkey through the same code.
    CapturedKey captured = CapturedKey::from_mouse_button(button);
    if (pressed) {
        const bool clicks = button == ListenerButton::left;
        _on_press(captured, clicks ? std::optional(std::pair(x, y)) : std::nullopt);
    } else {
        _on_release(captured);
    }
}

// Returns whether the key was already down, and records it if not. The caller must hold _lock. For
// the reports A down, A down, A up, A down the answers are false, true and, once the release has
// removed the entry, false again. A press without a key is not recorded and never counts as a
// repeat.
bool HotkeyCaptureManager::_note_down(const CapturedKey& pressed) {
    if (!pressed.key) return false;
    for (const CapturedKey& down : _down) {
        if (down.matches(*pressed.key)) return true;
    }
    _down.push_back(pressed);
    return false;
}

void HotkeyCaptureManager::_on_release(const CapturedKey& released) {
    if (released.key) {
        // The lock ends with this block, so _check_hotkey_release() can run the callbacks without
        // it.
        std::lock_guard lock(_lock);
        std::erase_if(_down, [&](const CapturedKey& down) { return down.matches(*released.key); });
    }
    _check_hotkey_release(released);
}

// Uses up the pending skip if there is one and the press is not a click in its ignored areas. The
// caller must hold _lock.
bool HotkeyCaptureManager::_take_skip(std::optional<std::pair<int, int>> at) {
    if (!_skipping || clicks_in(_skip_ignored, at)) return false;
    _skipping = false;
    _skip_ignored.clear();
    return true;
}

void HotkeyCaptureManager::_on_press(const CapturedKey& pressed,
                                     std::optional<std::pair<int, int>> at) {
    // _check_hotkey_press() locks _lock again on this thread while it is held here, so it has to
    // be a recursive mutex.
    std::unique_lock lock(_lock);
    // A held key's auto-repeat (Windows reports each repeat as a key-down) is no new press for
    // the hotkeys; a capture takes the next press report, whatever it is. Noted as down, a
    // skipped key's repeats stay quiet too, and its release finds no hold of its own to end.
    const bool repeat = _note_down(pressed);
    // Asked before the capture test, so a press that feeds a capture spends a pending skip as
    // well.
    const bool skipped = _take_skip(at);
    if (_capturing) {
        // A click on an ignored control leaves the capture waiting and fires no hotkey either.
        if (clicks_in(_capture_ignored, at)) return;
        // Let go so that the capture callbacks run without the lock; _handle_capture() therefore
        // checks the state again.
        lock.unlock();
        _handle_capture(pressed);
        return;
    }
    if (repeat || skipped) return;
    // The lock stays held while the press callbacks run.
    _check_hotkey_press(pressed);
}

void HotkeyCaptureManager::_handle_capture(const CapturedKey& captured) {
    std::string target;
    std::vector<CaptureCallback> callbacks;
    {
        std::lock_guard lock(_lock);
        // Another press may have completed the capture since the caller looked.
        if (!_capturing || !_capture_target) return;
        target = *_capture_target;
        // The key is already noted as down, so its auto-repeats do not fire the slot just set. It
        // has to be released and pressed again first.
        _hotkeys[*_slot_index(target)].key = captured;
        // The capture state is cleared before the callbacks run, so a callback can start the next
        // capture without having it wiped here.
        _capturing = false;
        _capture_target.reset();
        _capture_ignored.clear();
        callbacks = _capture_callbacks;
    }
    log_line(LOG_TAG + "Captured " + captured.to_string() + " for " + target);
    _run_callbacks({{"capture", bind_all(callbacks, target, captured)}});
}

HotkeyCaptureManager::CallbackGroup HotkeyCaptureManager::_hold_start_group(
    std::size_t slot) const {
    // Called with _lock held, and only for a slot that has a key: the focus case dereferences it
    // to hand the key to its callbacks. Any slot other than the first two cases is treated as the
    // right-click hold.
    switch (slot) {
        case HOLD_SLOT:
            return {"hold_start", bind_all(_hold_start_callbacks)};
        case FOCUS_HOLD_SLOT:
            return {"focus_start", bind_all(_focus_hold_start_callbacks, *_hotkeys[slot].key)};
        default:
            return {"rclick_start", bind_all(_right_click_hold_start_callbacks)};
    }
}

HotkeyCaptureManager::CallbackGroup HotkeyCaptureManager::_hold_end_group(std::size_t slot) const {
    // Counterpart of _hold_start_group(), also called with _lock held. No callback here receives
    // the key.
    switch (slot) {
        case HOLD_SLOT:
            return {"hold_end", bind_all(_hold_end_callbacks)};
        case FOCUS_HOLD_SLOT:
            return {"focus_end", bind_all(_focus_hold_end_callbacks)};
        default:
            return {"rclick_end", bind_all(_right_click_hold_end_callbacks)};
    }
}

void HotkeyCaptureManager::_check_hotkey_press(const CapturedKey& pressed) {
    // The calls are collected first and run after the slots have been updated, so a callback sees
    // the new `active` values. With the toggle and a hold on the same key, one press runs the
    // toggle callbacks and then the hold's.
    std::vector<CallbackGroup> groups;
    {
        std::lock_guard lock(_lock);
        // A slot without a key and a press without a key match nothing, not even each other.
        auto matches = [&](const HotkeyState& state) {
            return state.key && pressed.key && state.key->matches(*pressed.key);
        };
        // The toggle keeps no state and ignores `enabled`: every press fires it.
        if (matches(_hotkeys[TOGGLE_SLOT])) {
            groups.push_back({"toggle", bind_all(_toggle_callbacks)});
        }
        for (std::size_t slot : HOLD_SLOTS) {
            HotkeyState& state = _hotkeys[slot];
            // `active` keeps a hold from starting a second time before its release.
            if (state.enabled && !state.active && matches(state)) {
                state.active = true;
                groups.push_back(_hold_start_group(slot));
            }
        }
    }
    _run_callbacks(groups);
}

void HotkeyCaptureManager::_check_hotkey_release(const CapturedKey& released) {
    // Same pattern as for a press, but the caller does not hold _lock, so the end callbacks run
    // without it.
    std::vector<CallbackGroup> groups;
    {
        std::lock_guard lock(_lock);
        // `enabled` is not consulted: a hold that started always ends on its key's release.
        for (std::size_t slot : HOLD_SLOTS) {
            HotkeyState& state = _hotkeys[slot];
            // Several slots may share a key; one release then ends all their active holds.
            if (state.active && state.key && released.key && state.key->matches(*released.key)) {
                state.active = false;
                groups.push_back(_hold_end_group(slot));
            }
        }
    }
    _run_callbacks(groups);
}

void HotkeyCaptureManager::_run_callbacks(const std::vector<CallbackGroup>& groups) {
    for (const auto& group : groups) {
        for (const auto& call : group.calls) {
            // Each call is guarded separately, so one that throws neither keeps the later ones
            // from running nor unwinds into the listener's thread. The group label serves only
            // these log lines.
            try {
                call();
            } catch (const std::exception& error) {
                log_line(LOG_TAG + "Error in " + std::string(group.label) +
                         " callback: " + error.what());
            } catch (...) {
                log_line(LOG_TAG + "Error in " + std::string(group.label) +
                         " callback: unknown error");
            }
        }
    }
}

// ---- listeners ----

bool HotkeyCaptureManager::start() {
    // Returns true when the listeners already run. The lock is held while they start, so a stop()
    // from an early handler waits until _running is set and then finds both listeners in place.
    std::unique_lock lock(_listeners_mutex);
    _join_retired(lock);  // the old pair is gone before a new one starts
    if (_running) return true;
    bool started = false;
    std::exception_ptr error;
    try {
        started = _start_listeners();
    } catch (...) {
        // Kept until the half-started pair has been stopped, then thrown on to the caller.
        error = std::current_exception();
    }
    if (started) {
        _running = true;  // before a handler's stop() can take the lock
        lock.unlock();
        log_line(LOG_TAG + "Listeners started");
        return true;
    }
    // Reached on a refusal or an exception; either listener may be null or may already be running.
    auto keyboard = std::move(_keyboard_listener);
    auto mouse = std::move(_mouse_listener);
    lock.unlock();
    stop_listeners(keyboard, mouse);  // outside the lock, which their handlers may wait for
    if (error) std::rethrow_exception(error);
    return false;
}

// Called with _listeners_mutex held. On failure the members keep whatever was created, and start()
// takes them from there and stops them. The mouse listener is not created unless the keyboard
// listener has started.
bool HotkeyCaptureManager::_start_listeners() {
    // Each handler opens a HandlerScope first; without it stop() and _join_retired() could not
    // tell that they run on a listener's thread and would wait for it.
    KeyboardHandlers keyboard_handlers{
        [this](const ListenerKey& key) {
            HandlerScope scope(this);
            _on_key_press(key);
        },
        [this](const ListenerKey& key) {
            HandlerScope scope(this);
            _on_key_release(key);
        },
    };
    MouseHandlers mouse_handlers{[this](int x, int y, ListenerButton button, bool pressed) {
        HandlerScope scope(this);
        _on_mouse_click(x, y, button, pressed);
    }};
    _keyboard_listener = _listener_factory.keyboard();
    if (!_keyboard_listener || !_keyboard_listener->start(std::move(keyboard_handlers))) {
        return false;
    }
    _mouse_listener = _listener_factory.mouse();
    return _mouse_listener && _mouse_listener->start(std::move(mouse_handlers));
}

void HotkeyCaptureManager::stop() {
    // Filled only when the caller is not in one of this manager's handlers. Otherwise both stay
    // null and the stop_listeners() call below does nothing, while the retired thread does the
    // work.
    std::unique_ptr<KeyboardListener> keyboard;
    std::unique_ptr<MouseListener> mouse;
    {
        std::unique_lock lock(_listeners_mutex);
        _join_retired(lock);  // listeners retired from a handler have stopped when this returns
        // A second stop() ends here and logs nothing.
        if (!_running) return;
        _running = false;
        if (t_handling_for == this) {
            // Called from a callback on a listener thread, which may hold the lock that the
            // other listener's thread waits for: another thread stops both instead.
            _retired.emplace_back([keyboard = std::move(_keyboard_listener),
                                   mouse = std::move(_mouse_listener)]() mutable {
                // An exception leaving a thread's function would end the program through
                // std::terminate.
                try {
                    stop_listeners(keyboard, mouse);
                } catch (...) {
                    log_line(LOG_TAG + "Error while stopping the listeners");
                }
            });
        } else {
            keyboard = std::move(_keyboard_listener);
            mouse = std::move(_mouse_listener);
        }
    }
    // Outside the lock: a handler of these listeners may be waiting for it in stop().
    stop_listeners(keyboard, mouse);
    {
        // Holds still active are cleared without running their end callbacks. A key left in _down
        // would make its first press after a restart look like a repeat and be dropped.
        std::lock_guard lock(_lock);
        for (auto& state : _hotkeys) state.active = false;
        _down.clear();  // releases made while nobody listened are never reported
        _skipping = false;
        _skip_ignored.clear();
    }
    log_line(LOG_TAG + "Listeners stopped");
}

// Waits, with the listeners lock let go meanwhile, until the listeners retired by a stop() from
// a handler have stopped. Not on a listener thread, which cannot wait for itself: the next
// start() or the destructor waits for them then.
void HotkeyCaptureManager::_join_retired(std::unique_lock<std::mutex>& lock) {
    if (t_handling_for == this) return;
    // Checked again after each round, because another handler may retire a pair while the lock is
    // free.
    while (!_retired.empty()) {
        // Taken out under the lock, so no two callers join the same thread.
        std::vector<std::thread> retired = std::exchange(_retired, {});
        // A retired thread may be waiting for a handler that itself waits for this lock in stop();
        // joining with the lock held would then never finish.
        lock.unlock();
        for (auto& thread : retired) thread.join();
        lock.lock();
    }
}

// ---- configuration and status ----

nlohmann::ordered_json HotkeyCaptureManager::get_config() const {
    // Written in the order of ALL_TYPES. A slot without a key gets null, which set_config() reads
    // back as no key.
    std::lock_guard lock(_lock);
    nlohmann::ordered_json config = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < ALL_TYPES.size(); ++i) {
        const HotkeyState& state = _hotkeys[i];
        config[std::string(ALL_TYPES[i])] = {
            {"key", state.key ? state.key->to_dict() : nlohmann::ordered_json()},
            {"enabled", state.enabled},
        };
    }
    return config;
}

// Changes only the slots named in `config`; unknown types are skipped. A named slot is replaced
// whole: {"enabled": false} also removes its key, and {} removes the key and enables the slot.
void HotkeyCaptureManager::set_config(const nlohmann::ordered_json& config) {
    if (!config.is_object()) {
        log_line(LOG_TAG + "Ignored hotkey configuration: not a map");
        return;
    }
    std::lock_guard lock(_lock);
    for (const auto& [type, entry] : config.items()) {
        auto slot = _slot_index(type);
        if (!slot) continue;
        // The entry is checked completely before anything is stored, so a malformed one leaves its
        // slot as it was and the loop goes on with the next.
        auto state = read_config_entry(entry);
        if (!state) {
            log_line(LOG_TAG + "Ignored hotkey configuration for " + type +
                     ": expected a map with a key map and a true/false enabled");
            continue;
        }
        // Key and flag are assigned one by one instead of the whole state, which would also reset
        // `active` during a hold.
        _hotkeys[*slot].key = std::move(state->key);
        _hotkeys[*slot].enabled = state->enabled;
    }
}

nlohmann::ordered_json HotkeyCaptureManager::get_status() const {
    // One lock for the whole report, so the slots and the capture fields belong to the same
    // moment. Keys appear as text here, a form that set_config() refuses; get_config() gives the
    // one it accepts.
    std::lock_guard lock(_lock);
    nlohmann::ordered_json hotkeys = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < ALL_TYPES.size(); ++i) {
        const HotkeyState& state = _hotkeys[i];
        hotkeys[std::string(ALL_TYPES[i])] = {
            {"key",
             state.key ? nlohmann::ordered_json(state.key->to_string()) : nlohmann::ordered_json()},
            {"enabled", state.enabled},
            {"active", state.active},
        };
    }
    return {
        {"running", is_running()},
        {"capturing", _capturing},
        {"capture_target",
         _capture_target ? nlohmann::ordered_json(*_capture_target) : nlohmann::ordered_json()},
        {"hotkeys", hotkeys},
    };
}

HotkeyCaptureManager& get_hotkey_capture_manager() {
    // Built on the first call and destroyed at program exit, where the destructor stops listeners
    // that still run.
    static HotkeyCaptureManager manager;
    return manager;
}

}  // namespace dravolin
