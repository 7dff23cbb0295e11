#include "gui/app.hpp"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRect>
#include <QWidget>

#include "core/guarded.hpp"
#include "core/input_handler.hpp"
#include "core/log.hpp"
#include "core/unicode_case.hpp"
#include "core/unicode_text.hpp"
#include "gui/components/focus_timing.hpp"
#include "gui/components/left_panel.hpp"
#include "gui/components/right_panel.hpp"
#include "gui/exit_signals.hpp"
#include "gui/gui_poster.hpp"
#include "gui/keyboard_focus.hpp"
#include "gui/os/startup_checks.hpp"
#include "gui/profiles_controller.hpp"
#include "gui/remote_control.hpp"
#include "gui/screen_pixels.hpp"
#include "gui/single_instance.hpp"
#include "gui/style_sheets.hpp"
#include "gui/theme.hpp"
#include "gui/tray_icon.hpp"

namespace dravolin::gui {

namespace {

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

// What the status line says of a pause. In front of its own window the program sends nothing:
// it says so, as "window unfocused" would puzzle a user who has just clicked Start.
std::string pause_text(PauseReason reason) {
    switch (reason) {
        case PauseReason::OWN_WINDOW_IN_FRONT:
            return "this window is in front";
        case PauseReason::ELEVATED_IN_FRONT:
            return "target runs as administrator";
        case PauseReason::REQUESTED:
        case PauseReason::NO_TARGET_IN_FRONT:
            break;
    }
    return "window unfocused";
}

// What the status line adds to "Running": a run that can press nothing says so, as a bare
// "Running" would hide it; one whose clicks wait says that. Each note fits beside the buttons
// at the window's smallest width.
std::string running_note(const Spammer& spammer) {
    if (spammer.enabled_actions().empty()) return "nothing to press";
    if (!spammer.can_press_any_action()) return "no listed key can be pressed";
    // The keys go on; only the clicks wait until the pointer leaves this window.
    return spammer.clicks_held_back() ? "clicks held back: pointer on this window" : "";
}

}  // namespace

// ---- handing work to the GUI thread -----------------------------------------------------------

void SpammerApp::_guarded(const std::function<void()>& handler) const {
    log_failure("[SpammerApp] Error: ", handler);
}

template <typename... Params>
auto SpammerApp::_posting(void (SpammerApp::*action)(Params...)) {
    // The callback holds the poster, not the window: once the window has gone it posts nothing.
    return [poster = _poster, this, action](Params... args) {
        poster->post([this, action, ... copies = std::decay_t<Params>(args)] {
            _guarded([&] { (this->*action)(copies...); });
        });
    };
}

// ---- construction ------------------------------------------------------------------------------

SpammerApp::SpammerApp(Spammer* spammer_, HotkeyCaptureManager* hotkey_manager_,
                       ConfigManager* config_manager_)
    : spammer(spammer_ != nullptr ? *spammer_ : get_spammer()),
      hotkey_manager(hotkey_manager_ != nullptr ? *hotkey_manager_ : get_hotkey_capture_manager()),
      config_manager(config_manager_ != nullptr ? *config_manager_ : get_config_manager()),
      _poster(GuiPoster::make(this)) {
    setWindowTitle("DRAVOLIN SPAMMER");
    resize(750, 550);
    setMinimumSize(700, 450);
    _set_dark_appearance();
    _create_widgets();
    _setup_callbacks();
    _profiles = new ProfilesController(
        config_manager, *right_panel->profiles_panel(), *this,
        ProfilesController::Hooks{
            .apply = [this](const ProfileData& profile) { _apply_profile(profile); },
            .current_settings = [this] { return _get_current_settings(); },
            .closing = [this] { return _closed; },
        });
    _profiles->load_initial();
    // Only now: the first global key event already meets the profile's bindings.
    hotkey_manager.start();
    _tray = new TrayIcon(*this);
}

SpammerApp::~SpammerApp() {
    _poster->detach();
    spammer.on_state_change({});
    // A window destroyed without a close request still leaves nothing held.
    if (!_closed) _on_close();
    // The panels go while the profile they report edits into is still there: the target entry
    // reports its text when it loses the focus, as it does when the window goes.
    delete takeCentralWidget();
}

// The toolkit's own parts (dialogs, tool tips, the parts a panel leaves to the style) in the
// theme's dark colours.
// Fusion on every platform: it paints with the palette, where a native style paints dialog
// fields and buttons from the system theme under text in the palette's light colour. The
// prompts take the theme's face too, not the system's dialog font (a serif stand-in under Wine).
void SpammerApp::_set_dark_appearance() {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setFont(make_font(theme_font("size_normal")));
    static constexpr std::pair<QPalette::ColorRole, std::string_view> ROLES[] = {
        {QPalette::Window, "bg_dark"},          {QPalette::WindowText, "text_primary"},
        {QPalette::Base, "bg_input"},           {QPalette::AlternateBase, "bg_panel"},
        {QPalette::Text, "text_primary"},       {QPalette::PlaceholderText, "text_muted"},
        {QPalette::Button, "bg_panel"},         {QPalette::ButtonText, "text_primary"},
        {QPalette::ToolTipBase, "bg_panel"},    {QPalette::ToolTipText, "text_primary"},
        {QPalette::Highlight, "accent_orange"}, {QPalette::HighlightedText, "bg_dark"},
    };
    auto qcolor = [](std::string_view key) { return QColor(to_qstring(color(key))); };
    QPalette palette = QApplication::palette();
    for (const auto& [role, key] : ROLES) palette.setColor(role, qcolor(key));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, qcolor("text_disabled"));
    }
    QApplication::setPalette(palette);
    // The tool tips, windows of their own, in the theme's colours too.
    qApp->setStyleSheet(application_style_sheet());
}

void SpammerApp::_create_widgets() {
    auto* central = new QWidget(this);
    central->setAutoFillBackground(true);
    setCentralWidget(central);
    auto* grid = new QGridLayout(central);
    // Outer paddings 15; the columns 7 + 7 apart; the title 15 above, 10 below.
    grid->setContentsMargins(15, 15, 15, 15);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    auto* title = new QLabel("DRAVOLIN SPAMMER", central);
    title->setObjectName("app_title");
    style_label(*title, "accent_orange", theme_font("size_title", "weight_bold"));
    grid->addWidget(title, 0, 0, 1, 2, Qt::AlignHCenter);

    // The panels guard each handler: one that fails is reported and the click ends normally.
    left_panel = new LeftPanel(
        central,
        LeftPanel::Callbacks{
            .on_hotkey_capture_start = [this](HotkeySlot slot) { _on_capture_start(slot); },
            .on_hotkey_enabled_change =
                [this](HotkeySlot slot, bool enabled) { _on_hotkey_enabled_change(slot, enabled); },
            .on_keys_change =
                [this](std::vector<ListedKey> keys) { _on_keys_change(std::move(keys)); },
            .on_quick_actions_change =
                [this](bool spacebar, bool left_click, bool right_click) {
                    _on_quick_actions_change(spacebar, left_click, right_click);
                },
            .on_capture_cancel = [this] { hotkey_manager.cancel_capture(); },
            // The key list's capture takes the press: it toggles nothing, nor does its release.
            .on_key_capture_start = capture_start_through(hotkey_manager),
            .on_key_capture_cancel = capture_cancel_through(hotkey_manager),
            .can_press =
                [this](const ListedKey& listed) {
                    return spammer.input_handler.can_press(listed.key);
                },
        });
    // The profiles controller, made once the panels are, lists the drop-down's entries.
    right_panel = new RightPanel(
        central, {},
        RightPanel::Callbacks{
            .on_profile_select = [this](const std::string& label) { _profiles->select(label); },
            .on_profile_save = [this](const std::string& label) { _profiles->save(label); },
            .on_profile_save_as = [this] { _profiles->save_as(); },
            .on_profile_delete = [this](const std::string& label) { _profiles->remove(label); },
            .on_open_profiles_folder = [this] { _profiles->open_folder(); },
            .on_focus_timing_change =
                [this](const std::string& target_windows, bool pause_on_unfocus) {
                    _on_focus_timing_change(target_windows, pause_on_unfocus);
                },
            .on_start = [this] { _on_start(); },
            .on_stop = [this] { _on_stop(); },
        });
    // The target windows as typed, before Return or leaving the entry reports them: Start, a
    // hotkey and Save take the text the entry shows.
    connect(right_panel->focus_timing_panel()->target_entry(), &QLineEdit::textChanged, this,
            [this](const QString& text) { _profile.target_windows = text.toStdString(); });
    // The two columns share the width equally, whatever their contents ask for.
    for (QWidget* column :
         {static_cast<QWidget*>(left_panel), static_cast<QWidget*>(right_panel)}) {
        QSizePolicy policy = column->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        column->setSizePolicy(policy);
    }
    grid->addWidget(left_panel, 1, 0);
    grid->addWidget(right_panel, 1, 1);
    // Tab reads the left column, then the right one. The first activation leaves the focus on
    // the window, not on a control that Space or Return would operate.
    chain_tab_order({left_panel->focus_chain().back(), right_panel->focus_chain().front()});
    rest_keyboard_focus(*this);
    right_panel->set_stopped();
    // Once, over the whole window, when every widget is in place: each is polished once, at
    // its first showing.
    apply_window_style(*central);
}

void SpammerApp::_setup_callbacks() {
    spammer.on_state_change(_posting(&SpammerApp::_update_status_display));
    hotkey_manager.on_hotkey(_posting(&SpammerApp::_on_hotkey));
    hotkey_manager.on_key_captured(_posting(&SpammerApp::_on_key_captured));
}

// ---- profiles ---------------------------------------------------------------------------------

// A loaded profile becomes the one shown: into the panels, the hotkey bindings and the engine.
// Its hotkeys as the manager binds them: a name that does not parse is no key, and the toggle
// is always on, as a save writes them.
void SpammerApp::_apply_profile(const ProfileData& profile) {
    _profile = profile;
    for (HotkeySlot slot : HOTKEY_SLOTS) {
        HotkeyConfig& hotkey = _profile.hotkeys[slot];
        hotkey.key_name = name_of(slot_key(hotkey));
    }
    _profile.hotkeys.toggle.enabled = true;
    _keys = parse_listed_keys(_profile.keys);
    _show_profile();
    _update_spammer();
}

void SpammerApp::_show_profile() {
    left_panel->set_keys(_keys);
    left_panel->set_quick_actions(_profile.spacebar_enabled, _profile.left_click_enabled,
                                  _profile.right_click_enabled);
    CompactHotkeysCard& card = *left_panel->hotkeys_card();
    for (HotkeySlot slot : HOTKEY_SLOTS) {
        const HotkeyConfig& hotkey = _profile.hotkeys[slot];
        hotkey_manager.set_hotkey(slot, slot_key(hotkey));
        // The toggle ignores its flag: the manager keeps the one it has.
        if (slot != HotkeySlot::toggle) hotkey_manager.set_enabled(slot, hotkey.enabled);
        card.set_key(slot, hotkey.key_name);
        card.set_enabled(slot, hotkey.enabled);
    }
    _update_hotkey_hint();
    right_panel->set_target_windows(_profile.target_windows);
    right_panel->set_pause_on_unfocus(_profile.pause_on_unfocus);
}

// The engine's configuration is the shown profile's.
void SpammerApp::_update_spammer() {
    SpammerConfig config;
    config.keys = _keys;
    config.spacebar_enabled = _profile.spacebar_enabled;
    config.left_click_enabled = _profile.left_click_enabled;
    config.right_click_enabled = _profile.right_click_enabled;
    config.target_windows = _profile.target_windows;
    config.pause_on_unfocus = _profile.pause_on_unfocus;
    spammer.set_config(std::move(config));
}

ProfileData SpammerApp::_get_current_settings() const {
    return _profile;
}

// ---- edits, Start and Stop, the engine's state --------------------------------------------------

// The status line follows: a run that had nothing to press may have something now.
void SpammerApp::_on_keys_change(std::vector<ListedKey> keys) {
    _profile.keys = listed_texts(keys);
    _keys = std::move(keys);
    _update_spammer();
    _update_status_display(spammer.state());
}

void SpammerApp::_on_quick_actions_change(bool spacebar, bool left_click, bool right_click) {
    std::tie(_profile.spacebar_enabled, _profile.left_click_enabled, _profile.right_click_enabled) =
        std::tie(spacebar, left_click, right_click);
    _update_spammer();
    _update_status_display(spammer.state());
}

void SpammerApp::_on_focus_timing_change(const std::string& target_windows, bool pause_on_unfocus) {
    _profile.target_windows = target_windows;
    _profile.pause_on_unfocus = pause_on_unfocus;
    _update_spammer();
}

void SpammerApp::_on_hotkey_enabled_change(HotkeySlot slot, bool enabled) {
    _profile.hotkeys[slot].enabled = enabled;
    hotkey_manager.set_enabled(slot, enabled);
}

void SpammerApp::_on_start() {
    if (spammer.state() != SpammerState::STOPPED) return;
    _update_spammer();
    spammer.start();
}

void SpammerApp::_on_stop() {
    if (spammer.state() == SpammerState::STOPPED) return;
    spammer.stop();
}

void SpammerApp::_update_status_display(SpammerState state) {
    _shown_state = state;
    switch (state) {
        case SpammerState::RUNNING:
            right_panel->set_running(running_note(spammer));
            break;
        case SpammerState::STOPPED:
            right_panel->set_stopped();
            break;
        case SpammerState::PAUSED:
            right_panel->set_paused(pause_text(spammer.pause_reason()));
            break;
    }
    emit status_changed();
}

void SpammerApp::closeEvent(QCloseEvent* event) {
    bool first = !_closed;
    _guarded([this] { _on_close(); });
    event->accept();
    if (first) emit closed();
}

// The engine first, waiting until its worker has released what it holds, then
// the listeners. Nothing is saved.
void SpammerApp::_on_close() {
    if (_closed) return;
    _closed = true;
    spammer.release_all();
    hotkey_manager.stop();
}

// ---- requests from outside the window ---------------------------------------------------------

void SpammerApp::start() {
    _on_start();
}

void SpammerApp::stop() {
    _on_stop();
}

void SpammerApp::toggle() {
    _on_toggle_hotkey();
}

void SpammerApp::show_window() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

std::optional<std::string> SpammerApp::show_profile(const std::string& label) {
    return _profiles->show_named(label);
}

std::string SpammerApp::status_line() const {
    return right_panel->controls_panel()->status_text();
}

// ---- hotkeys ----------------------------------------------------------------------------------

// The Start and Stop labels name the key that toggles the engine now.
void SpammerApp::_update_hotkey_hint() {
    right_panel->set_hotkey_hint(toggle_key_name());
    emit status_changed();
}

std::optional<std::string> SpammerApp::toggle_key_name() const {
    return name_of(hotkey_manager.get_hotkey(HotkeySlot::toggle));
}

// The press that clicks a slot's button again (to abandon the capture) or another slot's (to
// move it there) is not captured.
void SpammerApp::_on_capture_start(HotkeySlot slot) {
    hotkey_manager.start_capture(slot, left_panel->hotkeys_card()->key_button_screen_areas());
}

void SpammerApp::_on_key_captured(HotkeySlot slot, const Key& key) {
    _profile.hotkeys[slot].key_name = key.display_name();
    left_panel->hotkeys_card()->set_key(slot, key.display_name());
    if (slot == HotkeySlot::toggle) _update_hotkey_hint();
}

// The toggle fires on its press; a hold begins on its key's press and ends on its release.
void SpammerApp::_on_hotkey(const HotkeyEvent& event) {
    if (event.slot == HotkeySlot::toggle) {
        _on_toggle_hotkey();
    } else if (event.edge == HotkeyEdge::release) {
        _end_hold(event.slot);
    } else {
        _begin_hold(event.slot, _hold_config(event));
    }
}

void SpammerApp::_on_toggle_hotkey() {
    if (spammer.state() == SpammerState::STOPPED) {
        _update_spammer();
        spammer.start();
    } else {
        spammer.stop();
    }
}

// Holds may overlap, as fingers do: the first one down notes whether a run was going, the
// engine stops only when the last one comes up and only when none was, and a hold's own
// configuration gives way to the panels' then.
void SpammerApp::_begin_hold(HotkeySlot slot, std::optional<SpammerConfig> config) {
    const SpammerState state = spammer.state();
    const bool first = _holds_down.empty();
    if (!_holds_down.insert(slot).second) return;
    if (first) _was_running_before_hold = state != SpammerState::STOPPED;
    // A run that was going, or the run of a hold still down, goes on as it is.
    if (_was_running_before_hold || state != SpammerState::STOPPED) return;
    if (config) {
        spammer.set_config(std::move(*config));
        _hold_config_in_place = true;
    } else {
        _update_spammer();
    }
    spammer.start();
}

void SpammerApp::_end_hold(HotkeySlot slot) {
    if (_holds_down.erase(slot) == 0 || !_holds_down.empty()) return;
    if (!_was_running_before_hold) spammer.stop();
    if (_hold_config_in_place) {
        _hold_config_in_place = false;
        _update_spammer();
    }
}

// Only the given actions, with the panels' target windows and pause flag.
SpammerConfig SpammerApp::_single_action_config(std::vector<ListedKey> keys, bool left_click,
                                                bool right_click) const {
    SpammerConfig config;
    config.keys = std::move(keys);
    config.left_click_enabled = left_click;
    config.right_click_enabled = right_click;
    config.target_windows = _profile.target_windows;
    config.pause_on_unfocus = _profile.pause_on_unfocus;
    return config;
}

// The hold spams what the panels say; the focus hold only its own key, a keyboard key or a mouse
// button as the hotkey holds it (named by its canonical name), except the left and right buttons,
// which are the click actions; the right-click hold only right clicks.
std::optional<SpammerConfig> SpammerApp::_hold_config(const HotkeyEvent& event) const {
    switch (event.slot) {
        case HotkeySlot::focus_hold: {
            const Key& key = event.key;
            const bool left = key == Key::button(MouseButton::left);
            const bool right = key == Key::button(MouseButton::right);
            std::vector<ListedKey> keys;
            if (!left && !right) keys.push_back({key.name(), key});
            return _single_action_config(std::move(keys), left, right);
        }
        case HotkeySlot::right_click_hold:
            return _single_action_config({}, false, true);
        default:
            return std::nullopt;
    }
}

// ---- running ----------------------------------------------------------------------------------

int exec_main_window(SpammerApp& window) {
    ExitSignals exit_signals;
    QObject::connect(&exit_signals, &ExitSignals::requested, &window, &QWidget::close);
    // Ends every event loop, also that of a dialog open when the request comes.
    QObject::connect(&window, &SpammerApp::closed, qApp, &QCoreApplication::quit);
    window.show();
    QApplication::exec();
    window.close();  // the loop may have ended another way; the close sequence runs once
    exit_signals.finished();
    return 0;
}

int run_app() {
    use_x11_platform();
    static int argc = 1;
    static char name[] = "dravolin_spammer";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // Before the window and its listeners: a second program would bind every hotkey again.
    SingleInstance instance;
    if (!instance.claim()) return instance.defer_to_running();
    // The only run now: what a run before it left held (it was killed in a press) goes up.
    if (instance.holds_lock())
        get_input_handler().take_over_held_input(instance.folder().toStdString());
    SpammerApp window;
    // Later starts and the command line act on the window; answers still being read when the
    // window has closed get a moment before the program ends.
    RemoteControl remote(instance.server(), window);
    return exec_main_window(window);
}

}  // namespace dravolin::gui
