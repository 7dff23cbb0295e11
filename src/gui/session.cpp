#include "gui/session.hpp"

#include <algorithm>
#include <tuple>
#include <utility>

#include <QTimer>

#include "core/engine/input_handler.hpp"
#include "core/guarded.hpp"
#include "gui/components/compact_hotkeys_card.hpp"
#include "gui/gui_poster.hpp"
#include "profiles/key_marks.hpp"

namespace dravolin::gui {

namespace {

// Figures a person reads at a glance: once a second is as often as they change to the eye.
constexpr int FIGURES_INTERVAL_MS = 1000;

// The key a profile slot names, or nothing for an empty slot or a name that does not parse. The
// card's empty mark, which a file may hold, names no key either.
std::optional<Key> slot_key(const HotkeyConfig& slot) {
    if (!slot.key_name || slot.key_name->empty()) return std::nullopt;
    if (*slot.key_name == CompactHotkeysCard::EMPTY_KEY) return std::nullopt;
    return Key::parse_display_name(*slot.key_name);
}

std::optional<std::string> name_of(const std::optional<Key>& key) {
    return key ? std::optional(key->display_name()) : std::nullopt;
}

std::string caption(HotkeySlot slot) {
    return std::string(hotkey_slot_caption(slot));
}

// "Toggle keeps F6." or "Hold stays empty."
std::string keeps_text(HotkeySlot slot, const std::optional<Key>& key) {
    return caption(slot) + (key ? " keeps " + key->display_name() : " stays empty") + ".";
}

std::string unbound_message(const UnboundCapture& unbound, const std::optional<Key>& kept) {
    const std::string pressed = unbound.pressed ? unbound.pressed->display_name() : std::string();
    switch (unbound.reason) {
        case UnboundCapture::Reason::left_button_toggle:
            return "The left mouse button cannot be the toggle: every click would start or stop "
                   "spamming. " +
                   keeps_text(unbound.slot, kept);
        case UnboundCapture::Reason::key_in_use:
            return pressed + " is already the " + caption(*unbound.holder) + " key. " +
                   keeps_text(unbound.slot, kept);
        case UnboundCapture::Reason::given_up:
            break;
    }
    return {};
}

// A hold on the left button acts wherever the player clicks and holds: said once, when bound.
std::string captured_message(HotkeySlot slot, const Key& key) {
    if (slot == HotkeySlot::toggle || key != Key::button(MouseButton::left)) return {};
    return caption(slot) +
           " is the left mouse button now: it acts whenever you hold the button, in any window.";
}

std::string shared_bindings_message(const std::string& profile,
                                    const std::vector<SharedBinding>& shared) {
    std::string text;
    for (const SharedBinding& binding : shared) {
        if (!text.empty()) text += " ";
        text += "\u201c" + profile + "\u201d binds " + binding.key.display_name() + " to " +
                caption(binding.kept_by) + " and " + caption(binding.dropped_from) + "; " +
                caption(binding.dropped_from) + " is left empty.";
    }
    return text;
}

// What the status line adds to "Running": a run that can press nothing says so; one whose
// clicks wait says that.
RunningNote running_note(const Spammer& spammer) {
    if (spammer.enabled_actions().empty()) return RunningNote::nothing_to_press;
    if (!spammer.can_press_any_action()) return RunningNote::nothing_pressable;
    // The keys go on; only the clicks wait until the pointer leaves this window.
    if (spammer.clicks_held_back()) return RunningNote::clicks_held_back;
    // The pause box ticked over an empty target list reads as "only in the game": it is not.
    const bool every_window =
        spammer.config().pause_on_unfocus && spammer.window_focus.target_windows().empty();
    return every_window ? RunningNote::every_window : RunningNote::none;
}

}  // namespace

// ---- handing work to the GUI thread -----------------------------------------------------------

void Session::_guarded(const std::function<void()>& handler) const {
    log_failure("[SpammerApp] Error: ", handler);
}

template <typename... Params>
auto Session::_posting(void (Session::*action)(Params...)) {
    // The callback holds the poster, not the session: once the session has gone it posts
    // nothing.
    return [poster = _poster, this, action](Params... args) {
        poster->post([this, action, ... copies = std::decay_t<Params>(args)] {
            _guarded([&] { (this->*action)(copies...); });
        });
    };
}

// ---- construction ------------------------------------------------------------------------------

Session::Session(Spammer* spammer, HotkeyCaptureManager* hotkey_manager,
                 ProfileStore* profile_store, QObject* parent)
    : QObject(parent),
      _spammer(spammer != nullptr ? *spammer : get_spammer()),
      _hotkey_manager(hotkey_manager != nullptr ? *hotkey_manager : get_hotkey_capture_manager()),
      _profile_store(profile_store != nullptr ? *profile_store : get_profile_store()),
      _figures_timer(new QTimer(this)),
      _poster(GuiPoster::make(this)) {
    _figures_timer->setInterval(FIGURES_INTERVAL_MS);
    connect(_figures_timer, &QTimer::timeout, this,
            [this] { _guarded([this] { _read_figures(); }); });
    _setup_callbacks();
}

Session::~Session() {
    _poster->detach();
    _spammer.on_state_change({});
    // A session that ends without a close request still leaves nothing held.
    shut_down();
}

void Session::_setup_callbacks() {
    _spammer.on_state_change(_posting(&Session::_update_status_display));
    _hotkey_manager.on_hotkey(_posting(&Session::_on_hotkey));
    _hotkey_manager.on_key_captured(_posting(&Session::_on_key_captured));
    _hotkey_manager.on_capture_unbound(_posting(&Session::_on_capture_unbound));
}

// ---- the profile shown -------------------------------------------------------------------------

// Its hotkeys as the manager binds them: a name that does not parse is no key, a key given to
// two slots stays with the first, and the toggle is always on, as a save writes them.
void Session::apply_profile(const ProfileData& profile) {
    _profile = profile;
    for (HotkeySlot slot : HOTKEY_SLOTS) {
        HotkeyConfig& hotkey = _profile.hotkeys[slot];
        hotkey.key_name = name_of(slot_key(hotkey));
    }
    _profile.hotkeys.toggle.enabled = true;
    _keys = parse_listed_keys(_profile.keys);
    apply_key_marks(_profile, _keys);
    // The marks as the keys carry them, each under its key's text as listed: the form set_keys
    // writes, so that showing a profile is no change to it.
    store_key_marks(_keys, _profile);
    const std::vector<SharedBinding> shared = _bind_hotkeys();
    for (const SharedBinding& binding : shared) {
        _profile.hotkeys[binding.dropped_from].key_name.reset();
    }
    // A key given to two slots is dropped from the later one with a notice; that is how the
    // profile now stands, not an edit of the user's.
    _saved = _profile;
    emit profile_shown(_profile);
    emit hotkey_message(shared_bindings_message(_profile.name, shared));
    _update_toggle_key();
    _update_spammer();
    _note_modified();
}

void Session::mark_saved(const ProfileData& written) {
    _profile.name = written.name;
    _saved = written;
    _note_modified();
}

void Session::_note_modified() {
    if (is_modified() == _was_modified) return;
    _was_modified = !_was_modified;
    emit modified_changed(_was_modified);
}

std::vector<SharedBinding> Session::_bind_hotkeys() {
    SlotKeys keys;
    for (HotkeySlot slot : HOTKEY_SLOTS) {
        const HotkeyConfig& hotkey = _profile.hotkeys[slot];
        keys[index_of(slot)] = slot_key(hotkey);
        // The toggle ignores its flag: the manager keeps the one it has.
        if (slot != HotkeySlot::toggle) _hotkey_manager.set_enabled(slot, hotkey.enabled);
    }
    return _hotkey_manager.set_hotkeys(std::move(keys));
}

// The engine's configuration is the shown profile's.
void Session::_update_spammer() {
    SpammerConfig config;
    // A list past the limit presses its first keys, the ones the window shows.
    config.keys.assign(_keys.begin(), _keys.begin() + static_cast<long>(pressed_count(_keys)));
    config.spacebar_enabled = _profile.spacebar_enabled;
    config.left_click_enabled = _profile.left_click_enabled;
    config.right_click_enabled = _profile.right_click_enabled;
    config.target_windows = _profile.target_windows;
    config.pause_on_unfocus = _profile.pause_on_unfocus;
    config.timing = _profile.timing;
    config.stop_after = _profile.stop_after;
    _spammer.set_config(std::move(config));
}

void Session::set_timing(const RunTiming& timing) {
    if (timing.refusal()) return;
    _profile.timing = timing;
    _update_spammer();
    _note_modified();
}

void Session::set_stop_after(const std::optional<StopAfter>& stop_after) {
    if (stop_after && stop_after->refusal()) return;
    _profile.stop_after = stop_after;
    _update_spammer();
    _note_modified();
}

// The status line follows: a run that had nothing to press may have something now.
void Session::set_keys(std::vector<ListedKey> keys) {
    _profile.keys = listed_texts(keys);
    store_key_marks(keys, _profile);
    _keys = std::move(keys);
    _update_spammer();
    _update_status_display(_spammer.state());
    _note_modified();
}

void Session::set_quick_actions(bool spacebar, bool left_click, bool right_click) {
    std::tie(_profile.spacebar_enabled, _profile.left_click_enabled, _profile.right_click_enabled) =
        std::tie(spacebar, left_click, right_click);
    _update_spammer();
    _update_status_display(_spammer.state());
    _note_modified();
}

void Session::set_focus_settings(const std::string& target_windows, bool pause_on_unfocus) {
    _profile.target_windows = target_windows;
    _profile.pause_on_unfocus = pause_on_unfocus;
    _update_spammer();
    _update_status_display(_spammer.state());
    _note_modified();
}

void Session::set_typed_target_windows(const std::string& target_windows) {
    _profile.target_windows = target_windows;
    _note_modified();
}

void Session::set_hotkey_enabled(HotkeySlot slot, bool enabled) {
    _profile.hotkeys[slot].enabled = enabled;
    _hotkey_manager.set_enabled(slot, enabled);
    _note_modified();
}

// ---- the run -----------------------------------------------------------------------------------

void Session::_update_status_display(SpammerState state) {
    RunStatus status = _status;
    status.state = state;
    status.running_note =
        state == SpammerState::RUNNING ? running_note(_spammer) : RunningNote::none;
    status.pause_reason =
        state == SpammerState::PAUSED ? _spammer.pause_reason() : PauseReason::NO_TARGET_IN_FRONT;
    _set_status(std::move(status));
    _follow_figures(state);
}

void Session::_follow_figures(SpammerState state) {
    if (state == SpammerState::STOPPED) {
        _figures_timer->stop();
    } else if (!_figures_timer->isActive()) {
        _figures_timer->start();
    }
    _read_figures();
}

// A run the engine ended at its limit reads as stopped with no figures, as one stopped by hand;
// a paused run presses nothing, so it shows only what is left.
void Session::_read_figures() {
    RunFigures figures;
    if (_status.state == SpammerState::RUNNING)
        figures.presses_per_second = _spammer.presses_per_second();
    if (_status.state != SpammerState::STOPPED) figures.remaining = _spammer.remaining();
    if (figures == _figures) return;
    _figures = std::move(figures);
    emit figures_changed(_figures);
}

// The Start and Stop labels and the tray's menu name the key that toggles the engine now.
void Session::_update_toggle_key() {
    RunStatus status = _status;
    status.toggle_key = name_of(_hotkey_manager.get_hotkey(HotkeySlot::toggle));
    _set_status(std::move(status));
}

// Every report goes out, also one that repeats the last: an answer waiting for the status to
// settle counts them.
void Session::_set_status(RunStatus status) {
    _status = std::move(status);
    emit status_changed(_status);
}

// ---- requests ----------------------------------------------------------------------------------

void Session::start() {
    if (_spammer.state() != SpammerState::STOPPED) return;
    _update_spammer();
    _spammer.start();
}

void Session::stop() {
    if (_spammer.state() == SpammerState::STOPPED) return;
    _spammer.stop();
}

void Session::toggle() {
    _on_toggle_hotkey();
}

void Session::show_window() {
    emit show_window_requested();
}

std::optional<std::string> Session::show_profile(const std::string& label) {
    if (!_profile_finder) return "no profile named \"" + label + "\"";
    return _profile_finder(label);
}

void Session::quit() {
    emit quit_requested();
}

void Session::end() {
    emit end_requested();
}

void Session::shut_down() {
    if (_shut_down) return;
    _shut_down = true;
    _spammer.release_all();
    _hotkey_manager.stop();
}

// ---- hotkeys ----------------------------------------------------------------------------------

void Session::_on_key_captured(HotkeySlot slot, const Key& key) {
    _profile.hotkeys[slot].key_name = key.display_name();
    emit hotkey_captured(slot, key.display_name());
    emit hotkey_message(captured_message(slot, key));
    if (slot == HotkeySlot::toggle) _update_toggle_key();
    _note_modified();
}

// The slot keeps its key; a refusal says why, and what to do is plain from it.
void Session::_on_capture_unbound(const UnboundCapture& unbound) {
    emit hotkey_capture_ended(unbound.slot);
    emit hotkey_message(unbound_message(unbound, _hotkey_manager.get_hotkey(unbound.slot)));
}

// The toggle fires on its press; a hold begins on its key's press and ends on its release.
void Session::_on_hotkey(const HotkeyEvent& event) {
    if (event.slot == HotkeySlot::toggle) {
        _on_toggle_hotkey();
    } else if (event.edge == HotkeyEdge::release) {
        _end_hold(event.slot);
    } else {
        _begin_hold(event.slot, _hold_config(event));
    }
}

void Session::_on_toggle_hotkey() {
    if (_spammer.state() == SpammerState::STOPPED) {
        _update_spammer();
        _spammer.start();
    } else {
        _spammer.stop();
    }
}

// Holds may overlap, as fingers do: the first one down notes whether a run was going, the
// engine stops only when the last one comes up and only when none was, and a hold's own
// configuration gives way to the panels' then.
void Session::_begin_hold(HotkeySlot slot, std::optional<SpammerConfig> config) {
    const SpammerState state = _spammer.state();
    const bool first = _holds_down.empty();
    if (!_holds_down.insert(slot).second) return;
    if (first) _was_running_before_hold = state != SpammerState::STOPPED;
    // A run that was going, or the run of a hold still down, goes on as it is.
    if (_was_running_before_hold || state != SpammerState::STOPPED) return;
    if (config) {
        _spammer.set_config(std::move(*config));
        _hold_config_in_place = true;
    } else {
        _update_spammer();
    }
    _spammer.start();
}

void Session::_end_hold(HotkeySlot slot) {
    if (_holds_down.erase(slot) == 0 || !_holds_down.empty()) return;
    if (!_was_running_before_hold) _spammer.stop();
    if (_hold_config_in_place) {
        _hold_config_in_place = false;
        _update_spammer();
    }
}

// Only the given actions, with the panels' target windows, pause flag and pace.
SpammerConfig Session::_single_action_config(std::vector<ListedKey> keys, bool left_click,
                                             bool right_click) const {
    SpammerConfig config;
    config.keys = std::move(keys);
    config.left_click_enabled = left_click;
    config.right_click_enabled = right_click;
    config.target_windows = _profile.target_windows;
    config.pause_on_unfocus = _profile.pause_on_unfocus;
    config.timing = _profile.timing;
    return config;
}

// The hold spams what the panels say; the focus hold only its own key: a keyboard key or a mouse
// button by its lower-case name, as the key list names it, except the left and right buttons,
// which are the click actions; the right-click hold only right clicks.
std::optional<SpammerConfig> Session::_hold_config(const HotkeyEvent& event) const {
    switch (event.slot) {
        case HotkeySlot::focus_hold: {
            const Key& key = event.key;
            const bool left = key == Key::button(MouseButton::left);
            const bool right = key == Key::button(MouseButton::right);
            std::vector<ListedKey> keys;
            if (!left && !right) keys.push_back({key.name(), key, std::nullopt, false});
            return _single_action_config(std::move(keys), left, right);
        }
        case HotkeySlot::right_click_hold:
            return _single_action_config({}, false, true);
        default:
            return std::nullopt;
    }
}

}  // namespace dravolin::gui
