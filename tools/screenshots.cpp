// Renders the window's panels to PNG files, so their look can be checked by eye:
//   screenshots OUTPUT_DIR
// Each picture shows a panel on the window's background, at the width it has in a window of
// the initial size. Run with QT_QPA_PLATFORM=offscreen where there is no display, and with
// QT_SCALE_FACTOR=2 for pictures at twice the size.

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QTemporaryDir>

#include "core/engine/humanizer.hpp"
#include "core/engine/input_handler.hpp"
#include "core/engine/spammer.hpp"
#include "core/focus/window_focus.hpp"
#include "core/input/hotkey_capture_manager.hpp"
#include "core/platform/fake/fake_injection.hpp"
#include "core/platform/fake/fake_listeners.hpp"
#include "core/platform/fake/fake_windowing.hpp"
#include "gui/gui.hpp"
#include "hotkeys_card_json.hpp"
#include "profiles/profile_store.hpp"

namespace {

using namespace dravolin::gui;

// A column's width in the window at its initial size: (750 - 15 - 7 - 7 - 15) / 2.
constexpr int COLUMN_WIDTH = 353;
// Room around a panel, as between the window's edge and its columns.
constexpr int MARGIN = 15;

// One picture: the file name and what to put on the window's background.
struct Shot {
    std::string file;
    std::function<QWidget*()> make;
    // Optional steps once the picture's widget is laid out and shown (hover, open lists).
    std::function<void(QWidget&)> after_show = {};
};

// Puts the pointer over `widget`, as a person would; one widget at a time.
void hover(QWidget& widget) {
    QCursor::setPos(widget.mapToGlobal(widget.rect().center()));
    QApplication::processEvents();
}

RightPanel* right_column(std::vector<std::string> profiles = {"Default", "Diablo IV"}) {
    auto* panel = new RightPanel(nullptr, std::move(profiles));
    panel->setFixedWidth(COLUMN_WIDTH);
    return panel;
}

QuickActionsPanel* quick_actions(bool spacebar, bool left_click, bool right_click) {
    auto* panel = new QuickActionsPanel(nullptr, spacebar, left_click, right_click);
    panel->setFixedWidth(COLUMN_WIDTH - 10);
    return panel;
}

QWidget* stopped_column() {
    auto* panel = right_column();
    panel->set_stopped();
    return panel;
}

std::vector<Shot> right_column_shots() {
    return {
        {"right_column_stopped.png", stopped_column},
        {"right_column_running.png",
         [] {
             auto* panel = right_column();
             panel->set_target_windows("Diablo IV, Path of Exile");
             panel->set_running();
             panel->controls_panel()->set_detail("14.8 presses/s \u00b7 27 presses left");
             return panel;
         }},
        {"right_column_paused.png",
         [] {
             auto* panel = right_column();
             panel->set_target_windows("Diablo IV");
             panel->set_pause_on_unfocus(false);
             panel->set_running();
             panel->set_paused();
             return panel;
         }},
        {"right_column_built.png", [] { return right_column({}); }},
        {"right_column_hover_start.png", stopped_column,
         [](QWidget& host) {
             hover(*host.findChild<RightPanel*>()->controls_panel()->start_button());
         }},
        {"right_column_hover_save.png", stopped_column,
         [](QWidget& host) {
             hover(*host.findChild<RightPanel*>()->profiles_panel()->save_button());
         }},
        {"right_column_hover_dropdown.png", stopped_column,
         [](QWidget& host) {
             hover(*host.findChild<RightPanel*>()->profiles_panel()->profile_dropdown());
         }},
        {"right_column_short.png",
         [] {
             auto* panel = right_column();
             panel->set_stopped();
             panel->setFixedHeight(300);
             return panel;
         }},
    };
}

SpeedPanel* speed_panel() {
    auto* panel = new SpeedPanel(nullptr);
    panel->setFixedWidth(COLUMN_WIDTH - 10);
    panel->set_expanded(true);
    return panel;
}

std::vector<Shot> speed_shots() {
    return {
        {"speed_default.png", speed_panel},
        {"speed_folded.png",
         [] {
             SpeedPanel* panel = speed_panel();
             panel->set_expanded(false);
             return panel;
         }},
        // A slower pace with a wide hold range and a limit in minutes.
        {"speed_slow_limited.png",
         [] {
             SpeedPanel* panel = speed_panel();
             panel->set_timing({400.0, 30.0, 120.0});
             panel->set_stop_after(dravolin::StopAfter{dravolin::StopAfter::Unit::minutes, 30.0});
             return panel;
         }},
        // Values typed past what the engine honours: the reasons beside the controls.
        {"speed_refused.png", speed_panel,
         [](QWidget& host) {
             auto* panel = host.findChild<SpeedPanel*>();
             panel->delay_box()->setValue(5);
             panel->limit_mode()->setCurrentIndex(2);
             panel->limit_amount()->setValue(0.5);
             QApplication::processEvents();
         }},
    };
}

std::vector<Shot> quick_actions_shots() {
    // The panel has one look whatever the engine does; shown with no flag and with two.
    return {
        {"quick_actions_off.png", [] { return quick_actions(false, false, false); }},
        {"quick_actions_on.png", [] { return quick_actions(true, false, true); }},
        {"quick_actions_hover.png", [] { return quick_actions(true, false, false); },
         [](QWidget& host) {
             hover(*host.findChild<QuickActionsPanel*>()->left_click_checkbox());
         }},
    };
}

// With no capture handler, a key list capture in a picture waits for ever.
LeftPanel* left_column(std::vector<std::string> keys) {
    auto* panel = new LeftPanel(nullptr, {});
    panel->setFixedWidth(COLUMN_WIDTH);
    panel->set_keys(dravolin::parse_listed_keys(keys));
    set_hotkeys_json(*panel->hotkeys_card(), {{"toggle", {{"key", {{"name", "F6"}}}}},
                                              {"hold", {{"key", "MOUSE_4"}, {"enabled", true}}},
                                              {"focus_hold", {{"key", "Q"}, {"enabled", false}}}});
    panel->set_quick_actions(true, false, true);
    return panel;
}

// The right-click-hold slot waiting for its key, as after a click on it.
QWidget* left_column_waiting(std::vector<std::string> keys) {
    LeftPanel* panel = left_column(std::move(keys));
    panel->hotkeys_card()->key_button("right_click_hold")->click();
    return panel;
}

const std::vector<std::string> FEW_KEYS = {"space", "1", "f6", "mouse_left"};

// Keys with their marks: one every 20 s, one every 2 minutes, one held for the run.
std::vector<dravolin::ListedKey> marked_keys() {
    std::vector<dravolin::ListedKey> keys =
        dravolin::parse_listed_keys({"1", "2", "f1", "w", "r", "mouse_left"});
    keys[2].interval = 20.0;
    keys[3].held = true;
    keys[4].interval = 120.0;
    return keys;
}

LeftPanel* left_column_marked() {
    LeftPanel* panel = left_column({});
    panel->set_keys(marked_keys());
    return panel;
}

// The editor of the tag at `index`, opened as a click on the tag opens it.
KeyTagEditor& open_tag_editor(KeyConfigPanel& keys, std::size_t index) {
    emit static_cast<KeyTag*>(keys.tags()[index])->edit_requested();
    QApplication::processEvents();
    return *keys.tag_editor();
}
// Enough to fill three rows of tags, one of them as long as names get.
const std::vector<std::string> MANY_KEYS = {
    "1",  "2",     "3",      "4",   "q",          "e",           "r",       "space", "f1",
    "f2", "shift", "l-ctrl", "tab", "mouse_left", "mouse_right", "mouse_4", "vk_107"};

std::vector<Shot> left_column_shots() {
    return {
        {"left_column_keys.png", [] { return left_column_waiting(FEW_KEYS); }},
        {"left_column_wrapped.png", [] { return left_column_waiting(MANY_KEYS); }},
        {"left_column_empty.png",
         [] {
             auto* panel = new LeftPanel(nullptr, {});
             panel->setFixedWidth(COLUMN_WIDTH);
             return panel;
         }},
        {"left_column_long_names.png",
         [] {
             LeftPanel* panel = left_column({"media_volume_down",
                                             "a_name_typed_by_hand_that_is_"
                                             "longer_than_the_whole_tag_area_is_wide"});
             panel->hotkeys_card()->set_key(dravolin::HotkeySlot::toggle, "MOUSE_MIDDLE");
             panel->hotkeys_card()->set_key(dravolin::HotkeySlot::hold, "BACKSPACE");
             panel->hotkeys_card()->set_key(dravolin::HotkeySlot::focus_hold, "L-SHIFT");
             panel->hotkeys_card()->set_key(dravolin::HotkeySlot::right_click_hold,
                                            "MEDIA_VOLUME_DOWN");
             return panel;
         }},
        {"left_column_capturing.png", [] { return left_column(FEW_KEYS); },
         [](QWidget& host) {
             host.findChild<LeftPanel*>()->key_config_panel()->capture_button()->click();
             QApplication::processEvents();
         }},
        {"left_column_hover_remove.png", [] { return left_column(FEW_KEYS); },
         [](QWidget& host) {
             QFrame* tag = host.findChild<LeftPanel*>()->key_config_panel()->tags()[1];
             hover(*tag->findChild<QPushButton*>());
         }},
        {"left_column_marked_tags.png", left_column_marked},
        {"left_column_focus_tag.png", left_column_marked,
         [](QWidget& host) {
             host.findChild<LeftPanel*>()->key_config_panel()->tags()[2]->setFocus(
                 Qt::TabFocusReason);
             QApplication::processEvents();
         }},
        {"left_column_hover_slot.png", [] { return left_column(FEW_KEYS); },
         [](QWidget& host) {
             hover(*host.findChild<LeftPanel*>()->hotkeys_card()->key_button("hold"));
         }},
        // A profile past the key list's limit (a file a script wrote): the note above its
        // first tags.
        {"left_column_list_cut.png",
         [] {
             std::vector<std::string> keys(dravolin::PRESSED_KEYS_LIMIT + 19000, "a");
             LeftPanel* panel = left_column(keys);
             panel->setFixedHeight(520);
             return panel;
         }},
        {"left_column_short.png",
         [] {
             LeftPanel* panel = left_column(MANY_KEYS);
             panel->setFixedHeight(300);
             return panel;
         }},
    };
}

// The window's background with the panel on it.
std::unique_ptr<QFrame> host(QWidget* panel) {
    auto frame = std::make_unique<QFrame>();
    style_frame(*frame, "window");
    apply_window_style(*frame);
    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(MARGIN, MARGIN, MARGIN, MARGIN);
    layout->addWidget(panel);
    return frame;
}

bool save(QWidget& widget, const QDir& directory, const std::string& file) {
    const QString path = directory.filePath(QString::fromStdString(file));
    if (!widget.grab().save(path)) {
        std::cerr << "Cannot write " << path.toStdString() << "\n";
        return false;
    }
    std::cout << path.toStdString() << "\n";
    return true;
}

// `window` with a popup window of its own (a tag's editor) drawn where it stands over it.
bool save_with_popup(QWidget& window, QWidget& popup, const QDir& directory,
                     const std::string& file) {
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    painter.drawPixmap(window.mapFromGlobal(popup.mapToGlobal(QPoint())), popup.grab());
    painter.end();
    const QString path = directory.filePath(QString::fromStdString(file));
    if (!picture.save(path)) {
        std::cerr << "Cannot write " << path.toStdString() << "\n";
        return false;
    }
    std::cout << path.toStdString() << "\n";
    return true;
}

bool take(const Shot& shot, const QDir& directory) {
    std::unique_ptr<QFrame> frame = host(shot.make());
    // The natural size: adjustSize would cap it at a fraction of the screen.
    frame->resize(frame->sizeHint());
    frame->show();
    QApplication::processEvents();
    // No events after this: the event loop would clear the hover marks again.
    if (shot.after_show) shot.after_show(*frame);
    return save(*frame, directory, shot.file);
}

// The profiles drop-down with its list opened; the list is a window of its own. `unreadable`:
// entries marked as files that cannot be read.
bool take_open_dropdown(const QDir& directory, const std::vector<std::string>& names,
                        const std::map<std::string, std::string>& unreadable,
                        const std::string& file) {
    std::unique_ptr<QFrame> frame = host(right_column(names));
    frame->findChild<RightPanel*>()->profiles_panel()->set_profiles(names, unreadable);
    frame->resize(frame->sizeHint());
    frame->show();
    QComboBox* dropdown = frame->findChild<QComboBox*>();
    dropdown->showPopup();
    QApplication::processEvents();
    QWidget* list = dropdown->view()->window();
    return save(*list, directory, file);
}

// Both columns side by side under the title, as the window lays them out (its initial size is
// 750x550, its smallest 700x450).
bool take_window(const QDir& directory, QSize size, const std::string& file) {
    QFrame window;
    style_frame(window, "window");
    apply_window_style(window);
    window.setFixedSize(size);
    auto* grid = new QGridLayout(&window);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("DRAVOLIN SPAMMER"));
    style_label(*title, "accent_orange", theme_font("size_title", "weight_bold"));
    add_padded(*grid, title, 0, 0, {0, 15, 0, 10}, Qt::AlignHCenter, 1, 2);
    auto* left = new LeftPanel(nullptr, {});
    left->set_keys(dravolin::parse_listed_keys(MANY_KEYS));
    set_hotkeys_json(*left->hotkeys_card(), {{"toggle", {{"key", "F6"}}}});
    auto* right = new RightPanel(nullptr, {"Default", "Diablo IV"});
    right->set_stopped();
    add_padded(*grid, left, 1, 0, {15, 0, 7, 15});
    add_padded(*grid, right, 1, 1, {7, 0, 15, 15});
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    window.show();
    QApplication::processEvents();
    return save(window, directory, file);
}

// What the program's own window is built over: fakes (nothing is pressed, no listener reads the
// desktop) and a store in a temporary folder.
struct Program {
    QTemporaryDir profiles;
    dravolin::Humanizer humanizer;
    dravolin::InputHandler input{&humanizer, std::make_unique<dravolin::FakeInjection>()};
    dravolin::WindowFocusManager focus{std::make_unique<dravolin::FakeWindowing>()};
    dravolin::Spammer spammer{&humanizer, &input, &focus};
    dravolin::FakeListeners listeners;
    dravolin::HotkeyCaptureManager manager{listeners.factory()};
    dravolin::ProfileStore store{profiles.path().toStdString()};
    std::unique_ptr<Session> session;

    std::unique_ptr<SpammerApp> open() {
        session = std::make_unique<Session>(&spammer, &manager, &store);
        return std::make_unique<SpammerApp>(*session);
    }
};

// The window with a slower pace, a run limit and marked keys (the README's picture), then a
// tag's editor open over it, and an interval it refuses.
bool take_program_marks(SpammerApp& window, Session& session, const QDir& directory) {
    window.left_panel->hotkeys_card()->set_message("");
    session.set_keys(marked_keys());
    window.left_panel->set_keys(session.keys());
    session.set_timing({80.0, 15.0, 45.0});
    session.set_stop_after(dravolin::StopAfter{dravolin::StopAfter::Unit::minutes, 30.0});
    window.left_panel->speed_panel()->set_timing(session.profile().timing);
    window.left_panel->speed_panel()->set_stop_after(session.profile().stop_after);
    window.left_panel->speed_panel()->set_expanded(true);
    // Tall enough for the whole right column.
    window.resize(750, 900);
    QApplication::processEvents();
    bool ok = save(window, directory, "program_speed.png");
    KeyTagEditor& editor = open_tag_editor(*window.left_panel->key_config_panel(), 2);
    ok = save_with_popup(window, editor, directory, "program_tag_editor.png") && ok;
    editor.interval_entry()->setText("0.01");
    editor.set_button()->click();
    QApplication::processEvents();
    ok = save_with_popup(window, editor, directory, "program_tag_editor_refused.png") && ok;
    editor.hide();
    // As if saved: closing the window then asks nothing.
    session.mark_saved(session.profile());
    return ok;
}

// The program's own window, built by its controller, in the states a user sees: stopped,
// running, paused, a capture waiting.
bool take_program_states(const QDir& directory) {
    Program program;
    dravolin::ProfileData profile;
    profile.name = "Action";
    profile.keys = {"1", "2", "q", "e", "space"};
    profile.spacebar_enabled = true;
    profile.target_windows = "Diablo IV";
    profile.hotkeys.hold = {"F7", true};
    program.store.save_profile(profile);

    std::unique_ptr<SpammerApp> opened = program.open();
    SpammerApp& window = *opened;
    window.show();
    QApplication::processEvents();
    ControlsPanel& controls = *window.right_panel->controls_panel();
    bool ok = save(window, directory, "program_stopped.png");
    controls.set_running();
    controls.set_detail("14.8 presses/s \u00b7 12:30 left");
    QApplication::processEvents();
    ok = save(window, directory, "program_running.png") && ok;
    controls.set_detail("");
    controls.set_paused("window unfocused");
    QApplication::processEvents();
    ok = save(window, directory, "program_paused.png") && ok;
    controls.set_stopped();
    // One capture waits at a time: the slot's, then the key list's, then a refusal's message.
    CompactHotkeysCard& card = *window.left_panel->hotkeys_card();
    card.key_button("hold")->click();
    QApplication::processEvents();
    ok = save(window, directory, "program_capture_waiting.png") && ok;
    window.left_panel->key_config_panel()->capture_button()->click();
    QApplication::processEvents();
    ok = save(window, directory, "program_key_capture_waiting.png") && ok;
    window.left_panel->key_config_panel()->capture_button()->click();
    card.key_button("toggle")->click();
    card.set_key(dravolin::HotkeySlot::toggle, "F6");
    card.set_message(
        "The left mouse button cannot be the toggle: every click would start or "
        "stop spamming. Toggle keeps F6.");
    QApplication::processEvents();
    ok = save(window, directory, "program_hotkey_message.png") && ok;
    ok = take_program_marks(window, *program.session, directory) && ok;
    window.close();
    return ok;
}

// The program's window at its smallest size and at a maximised one's, with profiles named in
// Chinese, Japanese and Korean (the fallback font's glyphs), and with the keyboard focus on
// controls of each look.
bool take_program_sizes(const QDir& directory) {
    Program program;
    for (const char* name : {"日本語プロファイル", "한국어 프로필", "中文配置"}) {
        dravolin::ProfileData profile;
        profile.name = name;
        profile.keys = {"1", "2", "q", "e", "space", "mouse_left"};
        profile.hotkeys.toggle = {"F6", true};
        profile.hotkeys.hold = {"F7", true};
        program.store.save_profile(profile);
    }
    // The store's first-start profile goes: a CJK name shows.
    program.store.delete_profile("Default");

    std::unique_ptr<SpammerApp> opened = program.open();
    SpammerApp& window = *opened;
    window.resize(700, 450);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    bool ok = save(window, directory, "program_700x450.png");
    // The focus mark on controls of each look, given as Tab gives it.
    LeftPanel& left = *window.left_panel;
    ProfilesPanel& profiles_panel = *window.right_panel->profiles_panel();
    const std::pair<QWidget*, const char*> focus_shots[] = {
        {left.hotkeys_card()->key_button("toggle"), "program_focus_toggle_slot.png"},
        {left.hotkeys_card()->enabled_check_box("hold"), "program_focus_hold_check_box.png"},
        {left.key_config_panel()->add_button(), "program_focus_add_button.png"},
        {left.key_config_panel()->tags()[0]->findChild<QPushButton*>(),
         "program_focus_remove_button.png"},
        {profiles_panel.profile_dropdown(), "program_focus_dropdown.png"},
        {profiles_panel.save_button(), "program_focus_save.png"},
        {window.right_panel->target_windows_panel()->target_entry(),
         "program_focus_target_entry.png"},
        {window.right_panel->controls_panel()->start_button(), "program_focus_start.png"}};
    for (const auto& [control, file] : focus_shots) {
        control->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        ok = save(window, directory, file) && ok;
    }
    // The line under the hotkeys at the smallest and the largest size: the wait's help, then a
    // message as long as they get.
    CompactHotkeysCard& card = *left.hotkeys_card();
    card.setFocus();
    card.key_button("right_click_hold")->click();
    QApplication::processEvents();
    ok = save(window, directory, "program_700x450_capture_waiting.png") && ok;
    card.set_key(dravolin::HotkeySlot::right_click_hold, std::nullopt);
    const std::string message =
        "R-Hold is the left mouse button now: it acts whenever you hold the button, in any window.";
    card.set_message(message);
    QApplication::processEvents();
    ok = save(window, directory, "program_700x450_hotkey_message.png") && ok;
    window.resize(1920, 1050);
    QApplication::processEvents();
    ok = save(window, directory, "program_1920x1050.png") && ok;
    window.close();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "Usage: screenshots OUTPUT_DIR\n";
        return 2;
    }
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(directory.path())) {
        std::cerr << "Cannot create " << directory.path().toStdString() << "\n";
        return 1;
    }
    std::vector<Shot> shots = right_column_shots();
    for (Shot& shot : speed_shots()) shots.push_back(std::move(shot));
    for (Shot& shot : quick_actions_shots()) shots.push_back(std::move(shot));
    for (Shot& shot : left_column_shots()) shots.push_back(std::move(shot));
    bool ok = true;
    for (const Shot& shot : shots) ok = take(shot, directory) && ok;
    ok = take_open_dropdown(directory, {"Default", "Diablo IV", "Path of Exile"}, {},
                            "profiles_dropdown_open.png") &&
         ok;
    // A file that cannot be read, and a name holding a line break.
    ok = take_open_dropdown(directory, {"Default", "Gone", "Two\nlines"},
                            {{"Gone", "it is a link to Gone.json, which does not exist"}},
                            "profiles_dropdown_open_marked.png") &&
         ok;
    ok = take_window(directory, QSize(750, 550), "window_both_columns.png") && ok;
    ok = take_window(directory, QSize(700, 450), "window_both_columns_smallest.png") && ok;
    ok = take_program_states(directory) && ok;
    ok = take_program_sizes(directory) && ok;
    return ok ? 0 : 1;
}
