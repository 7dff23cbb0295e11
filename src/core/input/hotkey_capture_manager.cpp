#include "core/input/hotkey_capture_manager.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/guarded.hpp"
#include "core/log.hpp"
#include "profiles/profile_data.hpp"

namespace dravolin {

namespace {

const std::string LOG_TAG = "[HotkeyCaptureManager] ";

// The manager whose listener handler the current thread is running, if any: stop() must not
// wait there for the very thread it runs on.
thread_local const HotkeyCaptureManager* t_handling_for = nullptr;

struct HandlerScope {
    const HotkeyCaptureManager* previous;
    explicit HandlerScope(const HotkeyCaptureManager* manager) : previous(t_handling_for) {
        t_handling_for = manager;
    }
    ~HandlerScope() { t_handling_for = previous; }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
};

// What a failing callback's log line calls the event: "toggle", "hold_start", "focus_end"...
std::string event_label(const HotkeyEvent& event) {
    static constexpr std::string_view SHORT_NAMES[] = {"toggle", "hold", "focus", "rclick"};
    std::string label(SHORT_NAMES[index_of(event.slot)]);
    if (event.slot == HotkeySlot::toggle) return label;
    return label + (event.edge == HotkeyEdge::press ? "_start" : "_end");
}

void log_callback_failure(std::string_view label, const std::function<void()>& call) {
    log_failure(LOG_TAG + "Error in " + std::string(label) + " callback: ", call);
}

void stop_listeners(std::unique_ptr<KeyboardListener>& keyboard,
                    std::unique_ptr<MouseListener>& mouse) {
    if (keyboard) keyboard->stop();
    keyboard.reset();
    if (mouse) mouse->stop();
    mouse.reset();
}

// The log line of a capture that bound nothing.
std::string unbound_text(const UnboundCapture& unbound) {
    const std::string slot(hotkey_slot_name(unbound.slot));
    const std::string pressed = unbound.pressed ? unbound.pressed->display_name() : std::string();
    switch (unbound.reason) {
        case UnboundCapture::Reason::left_button_toggle:
            return "Refused " + pressed + " for " + slot +
                   ": every click would start or stop spamming";
        case UnboundCapture::Reason::key_in_use:
            return "Refused " + pressed + " for " + slot + ": it is the " +
                   std::string(hotkey_slot_name(*unbound.holder)) + " key";
        case UnboundCapture::Reason::given_up:
            break;
    }
    return "Capture mode given up for: " + slot;
}

bool is_left_button(const Key& key) {
    return key == Key::button(MouseButton::left);
}

// {"name": ..., "is_mouse": ...}
nlohmann::ordered_json key_dict(const Key& key) {
    return nlohmann::ordered_json{{"name", key.display_name()}, {"is_mouse", key.is_click()}};
}

// The slot's new key and enabled flag from one configuration entry, read as a profile's slot
// is; nothing when the entry is malformed. Here a key is always a map, never a bare name.
std::optional<HotkeyState> read_config_entry(const nlohmann::ordered_json& entry) {
    HotkeyEntry read;
    try {
        read = HotkeyEntry::read(entry);
    } catch (const ProfileFormatError&) {
        return std::nullopt;
    }
    if (read.key_written_plain) return std::nullopt;
    HotkeyState state;
    if (read.key_name) state.key = Key::parse_display_name(*read.key_name);
    state.enabled = read.enabled.value_or(true);
    return state;
}

}  // namespace

HotkeyCaptureManager::HotkeyCaptureManager(ListenerFactory listeners)
    : _listener_factory(std::move(listeners)) {
    if (!_listener_factory.keyboard || !_listener_factory.mouse) {
        _listener_factory = platform_listener_factory();
    }
    for (HotkeySlot slot : HOLD_SLOTS) _state(slot).enabled = false;
}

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

void HotkeyCaptureManager::on_hotkey(HotkeyCallback callback) {
    std::lock_guard lock(_lock);
    _hotkey_callbacks.push_back(std::move(callback));
}

void HotkeyCaptureManager::_on_edge(HotkeySlot slot, HotkeyEdge edge, Callback callback) {
    on_hotkey([slot, edge, callback = std::move(callback)](const HotkeyEvent& event) {
        if (event.slot == slot && event.edge == edge) callback();
    });
}

void HotkeyCaptureManager::on_toggle(Callback callback) {
    _on_edge(HotkeySlot::toggle, HotkeyEdge::press, std::move(callback));
}

void HotkeyCaptureManager::on_hold_end(Callback callback) {
    _on_edge(HotkeySlot::hold, HotkeyEdge::release, std::move(callback));
}

void HotkeyCaptureManager::on_key_captured(CaptureCallback callback) {
    std::lock_guard lock(_lock);
    _capture_callbacks.push_back(std::move(callback));
}

void HotkeyCaptureManager::on_capture_unbound(UnboundCallback callback) {
    std::lock_guard lock(_lock);
    _unbound_callbacks.push_back(std::move(callback));
}

// ---- slots ----

// A key bound to two slots fires both with one press: a hold on the toggle's key starts a run
// that its release cannot end.
std::optional<HotkeySlot> HotkeyCaptureManager::set_hotkey(HotkeySlot slot,
                                                           std::optional<Key> key) {
    std::lock_guard lock(_lock);
    if (key) {
        if (auto holder = _holder_of(*key, slot)) return holder;
    }
    _state(slot).key = std::move(key);
    return std::nullopt;
}

std::vector<SharedBinding> HotkeyCaptureManager::set_hotkeys(SlotKeys keys) {
    std::lock_guard lock(_lock);
    return _bind_all(std::move(keys));
}

std::vector<SharedBinding> HotkeyCaptureManager::_bind_all(SlotKeys keys) {
    std::vector<SharedBinding> shared;
    for (std::size_t later = 0; later < keys.size(); ++later) {
        for (std::size_t first = 0; first < later && keys[later]; ++first) {
            if (keys[first] != keys[later]) continue;
            shared.push_back({*keys[later], HOTKEY_SLOTS[first], HOTKEY_SLOTS[later]});
            log_line(LOG_TAG + keys[later]->display_name() + " is bound to " +
                     std::string(hotkey_slot_name(HOTKEY_SLOTS[first])) + " and " +
                     std::string(hotkey_slot_name(HOTKEY_SLOTS[later])) + "; " +
                     std::string(hotkey_slot_name(HOTKEY_SLOTS[later])) + " left empty");
            keys[later].reset();
        }
    }
    for (HotkeySlot slot : HOTKEY_SLOTS) _state(slot).key = std::move(keys[index_of(slot)]);
    return shared;
}

std::optional<HotkeySlot> HotkeyCaptureManager::_holder_of(const Key& key,
                                                           HotkeySlot except) const {
    for (HotkeySlot slot : HOTKEY_SLOTS) {
        if (slot != except && _state(slot).key == key) return slot;
    }
    return std::nullopt;
}

std::optional<Key> HotkeyCaptureManager::get_hotkey(HotkeySlot slot) const {
    std::lock_guard lock(_lock);
    return _state(slot).key;
}

void HotkeyCaptureManager::set_enabled(HotkeySlot slot, bool enabled) {
    std::lock_guard lock(_lock);
    _state(slot).enabled = enabled;
}

bool HotkeyCaptureManager::is_enabled(HotkeySlot slot) const {
    std::lock_guard lock(_lock);
    return _state(slot).enabled;
}

bool HotkeyCaptureManager::is_active(HotkeySlot slot) const {
    std::lock_guard lock(_lock);
    return _state(slot).active;
}

// ---- capture mode ----

void HotkeyCaptureManager::start_capture(HotkeySlot slot, std::vector<ScreenArea> ignored,
                                         std::vector<ScreenArea> give_up) {
    KeyListCapture replaced;
    {
        std::lock_guard lock(_lock);
        _capture.start(std::move(ignored), std::move(give_up));
        _capture_target = slot;
        replaced = std::exchange(_key_list_capture, nullptr);
    }
    log_line(LOG_TAG + "Capture mode started for: " + std::string(hotkey_slot_name(slot)));
    // The key list's capture, which waited, ends without a key.
    if (replaced) _hand_to_key_list(replaced, std::nullopt);
}

void HotkeyCaptureManager::cancel_capture() {
    {
        std::lock_guard lock(_lock);
        if (_capture_target) _capture.cancel();
        _capture_target.reset();
    }
    log_line(LOG_TAG + "Capture mode cancelled");
}

bool HotkeyCaptureManager::is_capturing() const {
    std::lock_guard lock(_lock);
    return _capture_target && _capture.is_waiting();
}

std::optional<HotkeySlot> HotkeyCaptureManager::get_capture_target() const {
    std::lock_guard lock(_lock);
    return _capture_target;
}

bool HotkeyCaptureManager::start_key_list_capture(std::vector<ScreenArea> ignored,
                                                  KeyListCapture taken) {
    std::optional<HotkeySlot> replaced;
    {
        std::lock_guard lock(_lock);
        if (!_running) return false;
        replaced =
            _capture.is_waiting() ? std::exchange(_capture_target, std::nullopt) : std::nullopt;
        _capture.start(std::move(ignored));
        _capture_target.reset();
        _key_list_capture = std::move(taken);
    }
    // The slot that waited shows its key again.
    if (replaced) _report_unbound({*replaced, UnboundCapture::Reason::given_up, {}, {}});
    return true;
}

void HotkeyCaptureManager::cancel_key_list_capture() {
    std::lock_guard lock(_lock);
    if (!_key_list_capture) return;
    _capture.cancel();
    _key_list_capture = nullptr;
}

bool HotkeyCaptureManager::is_capturing_for_key_list() const {
    std::lock_guard lock(_lock);
    return _key_list_capture && _capture.is_waiting();
}

// ---- listener events ----

void HotkeyCaptureManager::_on_mouse_click(int x, int y, MouseButton button, bool pressed) {
    if (pressed) {
        _on_press(ListenerPress::of_button(x, y, button));
    } else {
        _on_release(button);
    }
}

void HotkeyCaptureManager::_on_wheel(MouseWheel wheel) {
    _on_press(ListenerPress::of_wheel(wheel));
    // A notch has no release: a hold on the wheel ends with its notch.
    _check_hotkey_release(wheel);
}

bool HotkeyCaptureManager::_note_down(const ListenerPress& pressed) {
    if (pressed.key.is_wheel()) return false;  // nothing stays down
    for (const Key& down : _down) {
        if (down.matches(pressed.report)) return true;
    }
    _down.push_back(pressed.key);
    return false;
}

void HotkeyCaptureManager::_on_release(const ListenerKey& released) {
    {
        std::unique_lock lock(_lock);
        std::erase_if(_down, [&](const Key& down) { return down.matches(released); });
        if (_capture.offer_release(released) == KeyCapture::Outcome::taken) {
            _finish_capture(lock, *_capture.taken_key(), false);
        }
    }
    _check_hotkey_release(released);
}

void HotkeyCaptureManager::_on_press(const ListenerPress& press) {
    std::unique_lock lock(_lock);
    // A held key's auto-repeat (Windows reports each repeat as a key-down) is no new press for
    // the hotkeys; a capture takes the next press report, whatever it is. Noted as down, a
    // captured key's repeats stay quiet too, and its release finds no hold of its own to end.
    const bool repeat = _note_down(press);
    switch (_capture.offer(press)) {
        case KeyCapture::Outcome::ignored:
            // A left press on a control of the capture clicks it: while a slot waits that is no
            // hotkey either; the key list's button is clicked like any other place.
            if (_capture_target) return;
            break;
        case KeyCapture::Outcome::held:
            return;
        case KeyCapture::Outcome::taken:
            _finish_capture(lock, *_capture.taken_key(), false);
            return;
        case KeyCapture::Outcome::given_up:
            _finish_capture(lock, press.key, true);
            return;
        case KeyCapture::Outcome::idle:
            break;
    }
    if (repeat) return;
    // The lock stays held while the press callbacks run.
    _check_hotkey_press(press.report);
}

void HotkeyCaptureManager::_finish_capture(std::unique_lock<std::recursive_mutex>& lock,
                                           const Key& pressed, bool given_up) {
    if (KeyListCapture taken = std::exchange(_key_list_capture, nullptr)) {
        // The key list never lists the left button by a click: that is how a person clicks
        // away, and the quick action spams left clicks. With modifiers held it is a chord.
        const bool listed = !given_up && !is_left_button(pressed);
        lock.unlock();
        _hand_to_key_list(taken, listed ? std::optional(pressed) : std::nullopt);
        return;
    }
    const std::optional<HotkeySlot> target = std::exchange(_capture_target, std::nullopt);
    if (!target) return;
    std::optional<UnboundCapture> unbound =
        given_up ? UnboundCapture{*target, UnboundCapture::Reason::given_up, pressed, {}}
                 : _refusal(*target, pressed);
    if (!unbound) _state(*target).key = pressed;
    lock.unlock();
    if (unbound) {
        _report_unbound(*unbound);
    } else {
        _handle_capture(*target, pressed);
    }
}

std::optional<UnboundCapture> HotkeyCaptureManager::_refusal(HotkeySlot target,
                                                             const Key& pressed) const {
    using Reason = UnboundCapture::Reason;
    // The holds may have it: a player who holds the left button to spam means it.
    if (target == HotkeySlot::toggle && is_left_button(pressed)) {
        return UnboundCapture{target, Reason::left_button_toggle, pressed, {}};
    }
    if (auto holder = _holder_of(pressed, target)) {
        return UnboundCapture{target, Reason::key_in_use, pressed, holder};
    }
    return std::nullopt;
}

void HotkeyCaptureManager::_report_unbound(const UnboundCapture& unbound) {
    std::vector<UnboundCallback> callbacks;
    {
        std::lock_guard lock(_lock);
        callbacks = _unbound_callbacks;
    }
    log_line(LOG_TAG + unbound_text(unbound));
    for (const auto& callback : callbacks) {
        log_callback_failure("capture", [&] { callback(unbound); });
    }
}

void HotkeyCaptureManager::_handle_capture(HotkeySlot target, const Key& captured) {
    std::vector<CaptureCallback> callbacks;
    {
        std::lock_guard lock(_lock);
        callbacks = _capture_callbacks;
    }
    log_line(LOG_TAG + "Captured " + captured.display_name() + " for " +
             std::string(hotkey_slot_name(target)));
    for (const auto& callback : callbacks) {
        log_callback_failure("capture", [&] { callback(target, captured); });
    }
}

void HotkeyCaptureManager::_hand_to_key_list(const KeyListCapture& taken,
                                             const std::optional<Key>& captured) {
    if (!captured) log_line(LOG_TAG + "Key list capture given up");
    log_callback_failure("key list capture", [&] { taken(captured); });
}

void HotkeyCaptureManager::_check_hotkey_press(const ListenerKey& pressed) {
    std::vector<HotkeyEvent> events;
    {
        std::lock_guard lock(_lock);
        // A chord fires only with its modifiers held; a plain key whatever is held.
        auto matches = [&](const HotkeyState& state) {
            return state.key && state.key->base().matches(pressed) &&
                   _holds_modifiers_of(*state.key);
        };
        // The toggle keeps no state and ignores `enabled`: every press fires it.
        const HotkeyState& toggle = _state(HotkeySlot::toggle);
        if (matches(toggle)) events.push_back({HotkeySlot::toggle, HotkeyEdge::press, *toggle.key});
        for (HotkeySlot slot : HOLD_SLOTS) {
            HotkeyState& state = _state(slot);
            if (state.enabled && !state.active && matches(state)) {
                state.active = true;
                events.push_back({slot, HotkeyEdge::press, *state.key});
            }
        }
    }
    _run_callbacks(events);
}

void HotkeyCaptureManager::_check_hotkey_release(const ListenerKey& released) {
    std::vector<HotkeyEvent> events;
    {
        std::lock_guard lock(_lock);
        // `enabled` is not consulted: a hold that started always ends on its key's release.
        for (HotkeySlot slot : HOLD_SLOTS) {
            HotkeyState& state = _state(slot);
            if (state.active && state.key && state.key->base().matches(released)) {
                state.active = false;
                events.push_back({slot, HotkeyEdge::release, *state.key});
            }
        }
    }
    _run_callbacks(events);
}

bool HotkeyCaptureManager::_holds_modifiers_of(const Key& key) const {
    return std::all_of(key.modifiers().begin(), key.modifiers().end(), [&](SpecialKey wanted) {
        return std::any_of(_down.begin(), _down.end(), [&](const Key& down) {
            return down.is_modifier() &&
                   modifier_covers(wanted, std::get<SpecialKey>(down.value()));
        });
    });
}

void HotkeyCaptureManager::_run_callbacks(const std::vector<HotkeyEvent>& events) {
    if (events.empty()) return;
    std::vector<HotkeyCallback> callbacks;
    {
        std::lock_guard lock(_lock);
        callbacks = _hotkey_callbacks;
    }
    for (const HotkeyEvent& event : events) {
        const std::string label = event_label(event);
        for (const auto& callback : callbacks) {
            log_callback_failure(label, [&] { callback(event); });
        }
    }
}

// ---- listeners ----

bool HotkeyCaptureManager::start() {
    std::unique_lock lock(_listeners_mutex);
    _join_retired(lock);  // the old pair is gone before a new one starts
    if (_running) return true;
    bool started = false;
    std::exception_ptr error;
    try {
        started = _start_listeners();
    } catch (...) {
        error = std::current_exception();
    }
    if (started) {
        _running = true;  // before a handler's stop() can take the lock
        lock.unlock();
        log_line(LOG_TAG + "Listeners started");
        return true;
    }
    auto keyboard = std::move(_keyboard_listener);
    auto mouse = std::move(_mouse_listener);
    lock.unlock();
    stop_listeners(keyboard, mouse);  // outside the lock, which their handlers may wait for
    if (error) std::rethrow_exception(error);
    return false;
}

bool HotkeyCaptureManager::_start_listeners() {
    KeyboardHandlers keyboard_handlers{
        [this](const ListenerKey& key) {
            HandlerScope scope(this);
            _on_press(ListenerPress::of_key(key));
        },
        [this](const ListenerKey& key) {
            HandlerScope scope(this);
            _on_release(key);
        },
    };
    MouseHandlers mouse_handlers{
        [this](int x, int y, MouseButton button, bool pressed) {
            HandlerScope scope(this);
            _on_mouse_click(x, y, button, pressed);
        },
        [this](int, int, MouseWheel wheel) {
            HandlerScope scope(this);
            _on_wheel(wheel);
        },
    };
    _keyboard_listener = _listener_factory.keyboard();
    if (!_keyboard_listener || !_keyboard_listener->start(std::move(keyboard_handlers))) {
        return false;
    }
    _mouse_listener = _listener_factory.mouse();
    return _mouse_listener && _mouse_listener->start(std::move(mouse_handlers));
}

void HotkeyCaptureManager::stop() {
    std::unique_ptr<KeyboardListener> keyboard;
    std::unique_ptr<MouseListener> mouse;
    {
        std::unique_lock lock(_listeners_mutex);
        _join_retired(lock);  // listeners retired from a handler have stopped when this returns
        if (!_running) return;
        _running = false;
        if (t_handling_for == this) {
            // Called from a callback on a listener thread, which may hold the lock that the
            // other listener's thread waits for: another thread stops both instead.
            _retired.emplace_back([keyboard = std::move(_keyboard_listener),
                                   mouse = std::move(_mouse_listener)]() mutable {
                if (failure_of([&] { stop_listeners(keyboard, mouse); })) {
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
    KeyListCapture key_list;
    {
        std::lock_guard lock(_lock);
        for (auto& state : _hotkeys) state.active = false;
        _down.clear();  // releases made while nobody listened are never reported
        // Nothing would end the key list's capture now; a slot's waits for the next start().
        if (_key_list_capture) _capture.cancel();
        key_list = std::exchange(_key_list_capture, nullptr);
    }
    log_line(LOG_TAG + "Listeners stopped");
    if (key_list) _hand_to_key_list(key_list, std::nullopt);
}

// Waits, with the listeners lock let go meanwhile, until the listeners retired by a stop() from
// a handler have stopped. Not on a listener thread, which cannot wait for itself: the next
// start() or the destructor waits for them then.
void HotkeyCaptureManager::_join_retired(std::unique_lock<std::mutex>& lock) {
    if (t_handling_for == this) return;
    while (!_retired.empty()) {
        std::vector<std::thread> retired = std::exchange(_retired, {});
        lock.unlock();
        for (auto& thread : retired) thread.join();
        lock.lock();
    }
}

// ---- configuration and status ----

nlohmann::ordered_json HotkeyCaptureManager::get_config() const {
    std::lock_guard lock(_lock);
    nlohmann::ordered_json config = nlohmann::ordered_json::object();
    for (HotkeySlot slot : HOTKEY_SLOTS) {
        const HotkeyState& state = _state(slot);
        config[std::string(hotkey_slot_name(slot))] = {
            {"key", state.key ? key_dict(*state.key) : nlohmann::ordered_json()},
            {"enabled", state.enabled},
        };
    }
    return config;
}

void HotkeyCaptureManager::set_config(const nlohmann::ordered_json& config) {
    if (!config.is_object()) {
        log_line(LOG_TAG + "Ignored hotkey configuration: not a map");
        return;
    }
    std::lock_guard lock(_lock);
    SlotKeys keys;
    for (HotkeySlot slot : HOTKEY_SLOTS) keys[index_of(slot)] = _state(slot).key;
    for (const auto& [type, entry] : config.items()) {
        auto slot = hotkey_slot_named(type);
        if (!slot) continue;
        auto state = read_config_entry(entry);
        if (!state) {
            log_line(LOG_TAG + "Ignored hotkey configuration for " + type +
                     ": expected a map with a key map and a true/false enabled");
            continue;
        }
        keys[index_of(*slot)] = std::move(state->key);
        _state(*slot).enabled = state->enabled;
    }
    _bind_all(std::move(keys));
}

nlohmann::ordered_json HotkeyCaptureManager::get_status() const {
    std::lock_guard lock(_lock);
    nlohmann::ordered_json hotkeys = nlohmann::ordered_json::object();
    for (HotkeySlot slot : HOTKEY_SLOTS) {
        const HotkeyState& state = _state(slot);
        hotkeys[std::string(hotkey_slot_name(slot))] = {
            {"key", state.key ? nlohmann::ordered_json(state.key->display_name())
                              : nlohmann::ordered_json()},
            {"enabled", state.enabled},
            {"active", state.active},
        };
    }
    return {
        {"running", is_running()},
        {"capturing", _capture_target && _capture.is_waiting()},
        {"capture_target", _capture_target
                               ? nlohmann::ordered_json(hotkey_slot_name(*_capture_target))
                               : nlohmann::ordered_json()},
        {"hotkeys", hotkeys},
    };
}

HotkeyCaptureManager& get_hotkey_capture_manager() {
    static HotkeyCaptureManager manager;
    return manager;
}

}  // namespace dravolin
