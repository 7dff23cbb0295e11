#include "gui/app.hpp"

#include <string_view>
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

#include "core/engine/input_handler.hpp"
#include "core/guarded.hpp"
#include "core/log.hpp"
#include "gui/components/left_panel.hpp"
#include "gui/components/right_panel.hpp"
#include "gui/components/target_windows_panel.hpp"
#include "gui/own_input_guard.hpp"
#include "gui/own_popup_watch.hpp"
#include "gui/profiles_controller.hpp"
#include "gui/support/keyboard_focus.hpp"
#include "gui/support/return_presses_button.hpp"
#include "gui/support/screen_pixels.hpp"
#include "gui/theme/style_sheets.hpp"
#include "gui/theme/theme.hpp"
#include "gui/tray_icon.hpp"
#include "profiles/profile_name_display.hpp"

namespace dravolin::gui {

// ---- construction ------------------------------------------------------------------------------

SpammerApp::SpammerApp(Session& session) : _session(session) {
    setWindowTitle("DRAVOLIN SPAMMER");
    resize(750, 550);
    setMinimumSize(700, 450);
    _set_dark_appearance();
    QApplication::instance()->installEventFilter(new ReturnPressesButton(this));
    // Installed last, so asked first: the engine's own input reaches no other filter either.
    QApplication::instance()->installEventFilter(new OwnInputGuard(_session.spammer(), this));
    _create_widgets();
    _connect_session();
    _profiles = new ProfilesController(
        _session.profile_store(), *right_panel->profiles_panel(), *this,
        ProfilesController::Hooks{
            .apply = [this](const ProfileData& profile) { _session.apply_profile(profile); },
            .current_settings = [this] { return _session.profile(); },
            .closing = [this] { return _session.is_shut_down(); },
            .modified = [this] { return _session.is_modified(); },
            .saved = [this](const ProfileData& written) { _session.mark_saved(written); },
        });
    _session.set_profile_finder(
        [this](const std::string& label) { return _profiles->show_named(label); });
    _profiles->load_initial();
    // Only now: the first global key event already meets the profile's bindings.
    _session.hotkey_manager().start();
    _tray = new TrayIcon(_session, this);
    connect(_tray, &TrayIcon::show_window_requested, this, &SpammerApp::show_window);
    // While a menu or list of this program is open the engine waits, as for this window.
    auto* popups = new OwnPopupWatch(
        [&focus = _session.spammer().window_focus](bool open) { focus.set_own_popup_open(open); },
        this);
    popups->watch_menu(_tray->menu());
}

SpammerApp::~SpammerApp() {
    _session.set_profile_finder({});
    // A window destroyed without a close request still leaves nothing held.
    _session.shut_down();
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
                [this](HotkeySlot slot, bool enabled) {
                    _session.set_hotkey_enabled(slot, enabled);
                },
            .on_keys_change =
                [this](std::vector<ListedKey> keys) { _session.set_keys(std::move(keys)); },
            .on_quick_actions_change =
                [this](bool spacebar, bool left_click, bool right_click) {
                    _session.set_quick_actions(spacebar, left_click, right_click);
                },
            .on_capture_cancel = [this] { _session.hotkey_manager().cancel_capture(); },
            // The key list's capture takes the press: it toggles nothing, nor does its release.
            .on_key_capture_start = capture_start_through(_session.hotkey_manager()),
            .on_key_capture_cancel = capture_cancel_through(_session.hotkey_manager()),
            .can_press =
                [this](const ListedKey& listed) {
                    return _session.spammer().input_handler.can_press(listed.key);
                },
        });
    // The profiles controller, made once the panels are, lists the drop-down's entries.
    right_panel = new RightPanel(
        central, {},
        RightPanel::Callbacks{
            .on_profile_select = [this](const std::string& label) { _profiles->select(label); },
            .on_profile_save = [this](const std::string& label) { (void)_profiles->save(label); },
            .on_profile_save_as = [this] { _profiles->save_as(); },
            .on_profile_delete = [this](const std::string& label) { _profiles->remove(label); },
            .on_open_profiles_folder = [this] { _profiles->open_folder(); },
            .on_target_windows_change =
                [this](const std::string& target_windows, bool pause_on_unfocus) {
                    _session.set_focus_settings(target_windows, pause_on_unfocus);
                },
            .on_start = [this] { _session.start(); },
            .on_stop = [this] { _session.stop(); },
        });
    left_panel->speed_panel()->callbacks = {
        .on_timing_change = [this](const RunTiming& timing) { _session.set_timing(timing); },
        .on_stop_after_change =
            [this](const std::optional<StopAfter>& stop_after) {
                _session.set_stop_after(stop_after);
            },
    };
    // The target windows as typed, before Return or leaving the entry reports them: Start, a
    // hotkey and Save take the text the entry shows.
    connect(right_panel->target_windows_panel()->target_entry(), &QLineEdit::textChanged, this,
            [this](const QString& text) { _session.set_typed_target_windows(text.toStdString()); });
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

// The panels' edits and clicks into the session; its profile and status out to the panels.
void SpammerApp::_connect_session() {
    connect(&_session, &Session::profile_shown, this, &SpammerApp::_show_profile);
    connect(&_session, &Session::status_changed, this, &SpammerApp::_show_status);
    connect(&_session, &Session::hotkey_captured, this, &SpammerApp::_on_key_captured);
    connect(&_session, &Session::hotkey_capture_ended, this,
            [this](HotkeySlot slot) { left_panel->hotkeys_card()->give_up_capture(slot); });
    connect(&_session, &Session::hotkey_message, this,
            [this](const std::string& text) { left_panel->hotkeys_card()->set_message(text); });
    connect(&_session, &Session::show_window_requested, this, &SpammerApp::show_window);
    // The close box's path: stop, release everything, end with status 0.
    connect(&_session, &Session::quit_requested, this, &QWidget::close);
    connect(&_session, &Session::end_requested, this, &SpammerApp::end_without_asking);
    connect(&_session, &Session::modified_changed, this, &SpammerApp::_show_modified);
    connect(&_session, &Session::figures_changed, this, [this](const RunFigures& figures) {
        right_panel->controls_panel()->set_detail(run_detail_text(figures));
    });
}

// ---- what the session shows --------------------------------------------------------------------

void SpammerApp::_show_profile(const ProfileData& profile) {
    left_panel->set_keys(_session.keys());
    left_panel->set_quick_actions(profile.spacebar_enabled, profile.left_click_enabled,
                                  profile.right_click_enabled);
    CompactHotkeysCard& card = *left_panel->hotkeys_card();
    for (HotkeySlot slot : HOTKEY_SLOTS) {
        const HotkeyConfig& hotkey = profile.hotkeys[slot];
        // A reload of the file behind the user's back leaves a capture the user began waiting.
        card.set_profile_key(slot, hotkey.key_name);
        card.set_enabled(slot, hotkey.enabled);
    }
    right_panel->set_target_windows(profile.target_windows);
    right_panel->set_pause_on_unfocus(profile.pause_on_unfocus);
    left_panel->speed_panel()->set_timing(profile.timing);
    left_panel->speed_panel()->set_stop_after(profile.stop_after);
}

void SpammerApp::_show_status(const RunStatus& status) {
    switch (status.state) {
        case SpammerState::RUNNING:
            right_panel->set_running(running_note_text(status.running_note));
            break;
        case SpammerState::STOPPED:
            right_panel->set_stopped();
            break;
        case SpammerState::PAUSED:
            right_panel->set_paused(pause_text(status.pause_reason));
            break;
    }
    // The Start and Stop labels name the key that toggles the engine now.
    right_panel->set_hotkey_hint(status.toggle_key);
}

// Unchanged, the title is the program's name alone; changed, it leads with the profile's label
// marked as editors mark a file.
void SpammerApp::_show_modified(bool modified) {
    const QString name = QStringLiteral("DRAVOLIN SPAMMER");
    const std::string label = right_panel->profiles_panel()->get_current_profile();
    setWindowTitle(modified ? QStringLiteral("*") + to_qstring(display_profile_name(label)) +
                                  QStringLiteral(" \u2014 ") + name
                            : name);
    right_panel->profiles_panel()->set_modified(modified);
}

// Spamming stops before the question; Cancel keeps the window open, the engine stopped.
void SpammerApp::closeEvent(QCloseEvent* event) {
    if (!_ending && !_session.is_shut_down() && _session.is_modified()) {
        log_failure("[SpammerApp] Error: ", [this] { _session.stop(); });
        // A request to end may come while the question is open: it has then closed everything.
        if (!_profiles->may_close() && !_session.is_shut_down()) {
            event->ignore();
            return;
        }
    }
    _close_sequence();
    event->accept();
}

void SpammerApp::_close_sequence() {
    const bool first = !_session.is_shut_down();
    log_failure("[SpammerApp] Error: ", [this] { _session.shut_down(); });
    if (first) emit closed();
}

// A close event may be under way (its question open), and then `close` does nothing: the close
// sequence runs here, and its `closed` ends every event loop, the question's too.
void SpammerApp::end_without_asking() {
    if (_ending || _session.is_shut_down()) return;
    _ending = true;
    if (_session.is_modified()) {
        log_line("[SpammerApp] Unsaved changes to \"" +
                 display_profile_name(right_panel->profiles_panel()->get_current_profile()) +
                 "\" dropped: the program was asked to end");
    }
    _close_sequence();
    close();
}

void SpammerApp::show_window() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// ---- hotkeys ----------------------------------------------------------------------------------

// The press that clicks a slot's button again (to abandon the capture) or another slot's (to
// move it there) is not captured; a left click anywhere else on this window gives it up.
void SpammerApp::_on_capture_start(HotkeySlot slot) {
    std::vector<ScreenArea> window;
    if (auto frame = device_pixel_window_frame(*this)) window.push_back(screen_area(*frame));
    _session.hotkey_manager().start_capture(
        slot, left_panel->hotkeys_card()->key_button_screen_areas(), std::move(window));
}

void SpammerApp::_on_key_captured(HotkeySlot slot, const std::string& key_name) {
    left_panel->hotkeys_card()->set_key(slot, key_name);
}

}  // namespace dravolin::gui
