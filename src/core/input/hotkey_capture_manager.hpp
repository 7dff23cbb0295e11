#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/input/hotkey_slot.hpp"
#include "core/input/key_capture.hpp"
#include "core/keys/key.hpp"
#include "core/platform/listeners.hpp"

namespace dravolin {

// A slot's key going down (a hold starting, the toggle firing) or coming up (a hold ending).
enum class HotkeyEdge { press, release };

struct HotkeyEvent {
    HotkeySlot slot;
    HotkeyEdge edge;
    Key key;  // the slot's key: the focus hold spams it
};

// A slot's capture that ended without binding what was pressed; the slot keeps its key.
struct UnboundCapture {
    enum class Reason {
        given_up,            // Escape, a click on this program's window, the key list's capture
        left_button_toggle,  // every click anywhere would start or stop spamming
        key_in_use,          // another slot has the key: one key, one slot
    };
    HotkeySlot slot;
    Reason reason;
    std::optional<Key> pressed;        // the press that ended it, if one did
    std::optional<HotkeySlot> holder;  // key_in_use: the slot that has the key
};

// The keys of the four slots, in slot order.
using SlotKeys = std::array<std::optional<Key>, HOTKEY_SLOTS.size()>;

// A key that a set of bindings gave to two slots: the first in slot order keeps it, the other
// is left empty.
struct SharedBinding {
    Key key;
    HotkeySlot kept_by;
    HotkeySlot dropped_from;
};

// One hotkey slot.
struct HotkeyState {
    std::optional<Key> key;
    bool enabled = true;
    bool active = false;  // a hold slot's start fired and its end has not
};

// The route of global input: owns the one keyboard and mouse listener pair, offers each press
// first to the one waiting capture (a hotkey slot's key, or a key for the key list) and then to
// the four global hotkeys (toggle, hold, focus hold, right-click hold). A press that a capture
// takes fires no hotkey. Every callback runs on the listener thread that reported the event.
// Press callbacks run while that thread holds the manager's lock, so they may call the manager
// but must never wait for another thread.
class HotkeyCaptureManager {
  public:
    using Callback = std::function<void()>;
    using HotkeyCallback = std::function<void(const HotkeyEvent&)>;
    using CaptureCallback = std::function<void(HotkeySlot, const Key&)>;
    using UnboundCallback = std::function<void(const UnboundCapture&)>;
    // Told of the key that a key list capture took, or of nothing when it was given up (Escape,
    // a left click: left clicks are the quick action's, never a listed key); on the listener
    // thread, or on the caller's when another capture replaces it.
    using KeyListCapture = std::function<void(const std::optional<Key>&)>;

    // listeners: the factory of the listeners that start() creates; empty for the platform's.
    explicit HotkeyCaptureManager(ListenerFactory listeners = {});
    ~HotkeyCaptureManager();
    HotkeyCaptureManager(const HotkeyCaptureManager&) = delete;
    HotkeyCaptureManager& operator=(const HotkeyCaptureManager&) = delete;

    // Every slot's presses and releases, in slot order, callbacks in the order registered.
    void on_hotkey(HotkeyCallback callback);
    // The toggle's presses; the hold's releases.
    void on_toggle(Callback callback);
    void on_hold_end(Callback callback);
    void on_key_captured(CaptureCallback callback);
    // A slot's capture ended and bound nothing: given up, or the key refused. Not told of a
    // capture that cancel_capture() ends or that another slot's capture replaces: the caller
    // knows those.
    void on_capture_unbound(UnboundCallback callback);

    // One key, one slot: a key that another slot has is refused, and that slot is returned;
    // nothing when the slot took the key.
    std::optional<HotkeySlot> set_hotkey(HotkeySlot slot, std::optional<Key> key);
    // Binds all four at once (a profile): a key given twice stays with the first slot and the
    // later one is left empty; those are returned.
    std::vector<SharedBinding> set_hotkeys(SlotKeys keys);
    std::optional<Key> get_hotkey(HotkeySlot slot) const;
    void set_enabled(HotkeySlot slot, bool enabled);
    bool is_enabled(HotkeySlot slot) const;
    bool is_active(HotkeySlot slot) const;

    // One capture waits at a time: starting one replaces the one waiting, whose target is
    // abandoned silently. Left-button presses inside `ignored` are not captured: they click the
    // controls that start and cancel a capture. Other buttons click nothing there and are
    // captured. Escape, or a left press inside `give_up` (this program's window), gives the
    // capture up. A left press elsewhere is refused for the toggle and bound for a hold.
    void start_capture(HotkeySlot slot, std::vector<ScreenArea> ignored = {},
                       std::vector<ScreenArea> give_up = {});
    void cancel_capture();
    // Whether a slot's capture waits (the key list's is not a slot's).
    bool is_capturing() const;
    std::optional<HotkeySlot> get_capture_target() const;

    // A capture for the key list: the next press is handed to `taken` instead of the hotkeys;
    // Escape and a left press (but inside `ignored`) give it up. A slot's capture that waited is
    // given up. false, and nothing waits, while the listeners do not run: no press could end it.
    bool start_key_list_capture(std::vector<ScreenArea> ignored, KeyListCapture taken);
    // Ends a waiting key list capture without a press; a slot's capture goes on.
    void cancel_key_list_capture();
    bool is_capturing_for_key_list() const;

    // Starts both listeners. false when one of them could not start (it logged why); nothing
    // runs then. Exceptions from creating a listener reach the caller.
    bool start();
    void stop();
    bool is_running() const { return _running; }

    // The configuration and status as maps, for scripts and tests that work with maps; the
    // window binds slots one by one through set_hotkey and set_enabled.
    // {type: {"key": {"name", "is_mouse"} or null, "enabled": bool}} in slot order; set_config
    // reads each entry as a profile file's slot is read.
    nlohmann::ordered_json get_config() const;
    void set_config(const nlohmann::ordered_json& config);
    // {"running", "capturing", "capture_target", "hotkeys": {type: {"key", "enabled", "active"}}}
    nlohmann::ordered_json get_status() const;

  private:
    void _on_edge(HotkeySlot slot, HotkeyEdge edge, Callback callback);
    void _on_mouse_click(int x, int y, MouseButton button, bool pressed);
    void _on_wheel(MouseWheel wheel);
    void _on_press(const ListenerPress& press);
    void _on_release(const ListenerKey& released);
    // Whether the press reports a key that is already down (keyboard auto-repeat); notes it.
    bool _note_down(const ListenerPress& pressed);
    // Ends the capture that took `pressed` or was given up by it; lets the lock go before it
    // tells.
    void _finish_capture(std::unique_lock<std::recursive_mutex>& lock, const Key& pressed,
                         bool given_up);
    // What keeps the target from taking the key, if anything (lock held).
    std::optional<UnboundCapture> _refusal(HotkeySlot target, const Key& pressed) const;
    // Whether every modifier of a chord is down (lock held); true for any other key.
    bool _holds_modifiers_of(const Key& key) const;
    // The slot other than `except` whose key is `key` (lock held).
    std::optional<HotkeySlot> _holder_of(const Key& key, HotkeySlot except) const;
    // set_hotkeys under the lock.
    std::vector<SharedBinding> _bind_all(SlotKeys keys);
    void _handle_capture(HotkeySlot target, const Key& captured);
    void _report_unbound(const UnboundCapture& unbound);
    void _hand_to_key_list(const KeyListCapture& taken, const std::optional<Key>& captured);
    void _check_hotkey_press(const ListenerKey& pressed);
    void _check_hotkey_release(const ListenerKey& released);
    // Runs each event's callbacks; one that throws is logged and the others still run.
    void _run_callbacks(const std::vector<HotkeyEvent>& events);
    HotkeyState& _state(HotkeySlot slot) { return _hotkeys[index_of(slot)]; }
    const HotkeyState& _state(HotkeySlot slot) const { return _hotkeys[index_of(slot)]; }
    bool _start_listeners();  // listeners lock held
    void _join_retired(std::unique_lock<std::mutex>& lock);

    mutable std::recursive_mutex _lock;
    std::array<HotkeyState, HOTKEY_SLOTS.size()> _hotkeys;
    // The one waiting capture, and what it waits for: a slot's key, or a key for the key list.
    KeyCapture _capture;
    std::optional<HotkeySlot> _capture_target;
    KeyListCapture _key_list_capture;
    // Keys and buttons pressed and not yet released: a hotkey acts once per physical press.
    std::vector<Key> _down;
    std::vector<HotkeyCallback> _hotkey_callbacks;
    std::vector<CaptureCallback> _capture_callbacks;
    std::vector<UnboundCallback> _unbound_callbacks;

    ListenerFactory _listener_factory;
    // Guards the listener handles, `_running` changes and `_retired`: start() runs on the GUI
    // thread while a press callback may call stop() on a listener thread. Never held while
    // waiting for a listener thread, whose handler may be waiting for it in stop().
    std::mutex _listeners_mutex;
    std::unique_ptr<KeyboardListener> _keyboard_listener;
    std::unique_ptr<MouseListener> _mouse_listener;
    std::atomic<bool> _running{false};
    // Threads that stop the listeners handed over by a stop() called from one of their own
    // handlers, which cannot wait for them there.
    std::vector<std::thread> _retired;
};

HotkeyCaptureManager& get_hotkey_capture_manager();

}  // namespace dravolin
