// The left column: the controller's callbacks reach the three panels' user actions, the
// pass-through operations report nothing, and the content scrolls under a fixed title.
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "../../tools/hotkeys_card_json.hpp"
#include "core/input/hotkey_capture_manager.hpp"
#include "core/platform/fake/fake_listeners.hpp"
#include "gui/components/left_panel.hpp"
#include "gui/theme/style_sheets.hpp"

using dravolin::FakeListeners;
using dravolin::HotkeySlot;
using dravolin::listed_texts;
using dravolin::ListedKey;
using dravolin::parse_listed_keys;
using dravolin::SpecialKey;
using dravolin::gui::capture_cancel_through;
using dravolin::gui::capture_start_through;
using dravolin::gui::CompactHotkeysCard;
using dravolin::gui::KeyConfigPanel;
using dravolin::gui::LeftPanel;
using nlohmann::ordered_json;
using Keys = std::vector<std::string>;

namespace {

// A QCheckBox answers clicks only on its indicator and label. QTest's default is the widget's
// centre, which can miss both when a layout stretches the box, so the click lands 8 pixels from
// the left edge at half height.
void click_check_box(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

std::string flag(bool value) {
    return value ? "true" : "false";
}

}  // namespace

// All tests share one started route and the recording lists, while each builds its own column
// through make_column and loses it in cleanup.
class LeftPanelTest : public QObject {
    Q_OBJECT

  private:
    FakeListeners listeners;
    // Members are destroyed in reverse order: the column, whose callbacks use the route and the
    // lists, goes first, and the route goes before the listeners whose factory it was given. Keep
    // the column declared last.
    dravolin::HotkeyCaptureManager route{listeners.factory()};
    std::vector<std::string> events;
    Keys asked;  // the names the key list asked about: a question, not an event
    std::unique_ptr<LeftPanel> column;

    // Each callback appends one line to events, except can_press, which fills asked. The two key
    // capture callbacks also forward to the route, so a capture really runs while it is being
    // recorded.
    LeftPanel::Callbacks recording_callbacks() {
        // The closures keep the bare pointer, so a name must outlive the column; string literals
        // do.
        auto record = [this](const char* name) { return [this, name] { events.push_back(name); }; };
        auto record_flag = [this](const char* name) {
            // The inner parentheses build a std::string first, since two C strings cannot be
            // added: "on_hold_enabled_change" with true gives "on_hold_enabled_change true".
            return [this, name](bool value) { events.push_back(name + (" " + flag(value))); };
        };
        return LeftPanel::Callbacks{
            .on_hotkey_capture_start =
                [this](HotkeySlot slot) {
                    static const char* const NAMES[] = {
                        "on_toggle_capture_start", "on_hold_capture_start",
                        "on_focus_capture_start", "on_rclick_capture_start"};
                    events.push_back(NAMES[dravolin::index_of(slot)]);
                },
            .on_hotkey_enabled_change =
                [record_flag](HotkeySlot slot, bool value) {
                    // The toggle slot has an empty name here. Should it ever report an enabled
                    // change, the event would read " true", which matches no expected line and
                    // fails the comparison.
                    static const char* const NAMES[] = {"", "on_hold_enabled_change",
                                                        "on_focus_enabled_change",
                                                        "on_rclick_enabled_change"};
                    record_flag(NAMES[dravolin::index_of(slot)])(value);
                },
            .on_keys_change =
                [this](std::vector<ListedKey> keys) {
                    // The whole list is written out, not just the change: adding f6 after w
                    // records "on_keys_change w f6".
                    std::string text = "on_keys_change";
                    for (const auto& key : keys) text += " " + key.text;
                    events.push_back(text);
                },
            .on_quick_actions_change =
                [this](bool spacebar, bool left_click, bool right_click) {
                    events.push_back("on_quick_actions_change " + flag(spacebar) + " " +
                                     flag(left_click) + " " + flag(right_click));
                },
            .on_capture_cancel = record("on_capture_cancel"),
            .on_key_capture_start =
                [this, start = capture_start_through(route)](std::optional<QRect> button,
                                                             KeyConfigPanel::CaptureTaken taken) {
                    // Recorded before forwarding, so the start stands ahead of anything the
                    // capture itself causes. The suffix shows that the panel passed a rectangle
                    // for its button.
                    events.push_back(std::string("on_key_capture_start") +
                                     (button ? " at the button" : ""));
                    return start(button, std::move(taken));
                },
            .on_key_capture_cancel =
                [this, cancel = capture_cancel_through(route)] {
                    events.push_back("on_key_capture_cancel");
                    cancel();
                },
            .can_press =
                [this](const ListedKey& listed) {
                    const std::string& name = listed.text;
                    asked.push_back(name);
                    return true;
                },
        };
    }

    void make_column(LeftPanel::Callbacks callbacks) {
        // Cleared before construction, so a callback fired while the column is built or shown
        // stays in the list and fails the tests that compare it.
        events.clear();
        asked.clear();
        column = std::make_unique<LeftPanel>(nullptr, std::move(callbacks));
        dravolin::gui::apply_window_style(*column);
        column->resize(375, 520);
        column->show();
        QVERIFY(QTest::qWaitForWindowExposed(column.get()));
    }

    // Every user action the column offers, once each.
    void act_as_a_user() {
        // The order of these actions is the order of the expected events in
        // each_callback_reaches_its_panel; change both together.
        auto* card = column->hotkeys_card();
        for (const char* type : {"toggle", "hold", "focus_hold", "right_click_hold"}) {
            QTest::mouseClick(card->key_button(type), Qt::LeftButton);
        }
        // The toggle key is left out: it carries no enabled flag, as the JSON in
        // pass_through_operations_report_nothing shows.
        for (const char* type : {"hold", "focus_hold", "right_click_hold"}) {
            click_check_box(card->enabled_check_box(type));
        }
        auto* keys = column->key_config_panel();
        keys->key_entry()->setFocus();
        QTest::keyClicks(keys->key_entry(), "w");
        // Return submits the typed text, which makes "w" the first listed key.
        QTest::keyClick(keys->key_entry(), Qt::Key_Return);
        QTest::mouseClick(keys->capture_button(), Qt::LeftButton);
        // The press comes from a second thread rather than the GUI thread. After join the call has
        // returned, and QTRY_VERIFY then keeps the event loop running until the panel has left its
        // capturing state.
        std::thread([this] { listeners.press(SpecialKey::f6); }).join();
        QTRY_VERIFY(!keys->is_capturing());
        QTest::mouseClick(keys->capture_button(), Qt::LeftButton);  // a capture abandoned
        // A second click on the same button while it is capturing cancels. The record shows a
        // start and a cancel with no on_keys_change between or after them.
        QTest::mouseClick(keys->capture_button(), Qt::LeftButton);
        click_check_box(column->quick_actions_panel()->right_click_checkbox());
    }

    // Only the key list's capture through the route: every other callback is absent.
    LeftPanel::Callbacks capture_callbacks_only() {
        LeftPanel::Callbacks callbacks;
        // act_as_a_user waits for f6 to arrive in the key list, so these two callbacks stay even
        // where the others are left empty.
        callbacks.on_key_capture_start = capture_start_through(route);
        callbacks.on_key_capture_cancel = capture_cancel_through(route);
        return callbacks;
    }

  private slots:
    // Runs once before the tests; if the route does not start, QtTest skips them all.
    void initTestCase() { QVERIFY(route.start()); }
    void cleanup() { column.reset(); }

    void each_callback_reaches_its_panel() {
        make_column(recording_callbacks());
        act_as_a_user();
        const std::vector<std::string> expected = {
            "on_toggle_capture_start",
            "on_hold_capture_start",
            "on_focus_capture_start",
            "on_rclick_capture_start",
            "on_hold_enabled_change true",
            "on_focus_enabled_change true",
            "on_rclick_enabled_change true",
            "on_keys_change w",
            "on_key_capture_start at the button",
            "on_keys_change w f6",
            "on_key_capture_start at the button",
            "on_key_capture_cancel",
            "on_quick_actions_change false false true",
        };
        QCOMPARE(events, expected);
        // Each accepted name is asked about once, and the abandoned capture asks nothing.
        QCOMPARE(asked, (Keys{"w", "f6"}));
    }

    void a_column_without_callbacks_takes_every_user_action() {
        make_column(capture_callbacks_only());
        act_as_a_user();
        QCOMPARE(listed_texts(column->get_keys()), (Keys{"w", "f6"}));
        QCOMPARE(column->get_quick_actions(), std::make_tuple(false, false, true));
    }

    void pass_through_operations_report_nothing() {
        make_column(recording_callbacks());
        column->set_quick_actions(true, false, true);
        QCOMPARE(column->get_quick_actions(), std::make_tuple(true, false, true));
        const std::vector<ListedKey> keys = parse_listed_keys({"F6", "a"});
        column->set_keys(keys);
        std::vector<ListedKey> copy = column->get_keys();
        QVERIFY(copy == keys);
        // Emptying the returned list must leave the panel's own keys as they were.
        copy.clear();
        QVERIFY(column->get_keys() == keys);
        CompactHotkeysCard& card = *column->hotkeys_card();
        // Covers both accepted shapes of a key: an object with a name, and a plain string.
        dravolin::gui::set_hotkeys_json(card, {{"toggle", {{"key", {{"name", "F6"}}}}},
                                               {"hold", {{"key", "F2"}, {"enabled", true}}}});
        // Clears the F6 just loaded, so the toggle key ends as null. The empty string given to
        // right_click_hold below ends as null too.
        card.set_key(HotkeySlot::toggle, std::nullopt);
        card.set_key(HotkeySlot::focus_hold, "MOUSE_4");
        card.set_key(HotkeySlot::right_click_hold, "");
        // ordered_json keeps insertion order, so comparing the dumps checks the order of the
        // entries as well as their values.
        const ordered_json expected = {
            {"toggle", {{"key", nullptr}}},
            {"hold", {{"key", "F2"}, {"enabled", true}}},
            {"focus_hold", {{"key", "MOUSE_4"}, {"enabled", false}}},
            {"right_click_hold", {{"key", nullptr}, {"enabled", false}}},
        };
        QCOMPARE(dravolin::gui::hotkeys_json(card).dump(), expected.dump());
        QCOMPARE(column->hotkeys_card()->key_button("toggle")->text(), QStringLiteral("\u2014"));
        QVERIFY(events.empty());
    }

    void overflowing_content_scrolls_under_the_fixed_title() {
        make_column({});
        Keys many;
        for (int i = 0; i < 40; ++i) many.push_back("key_" + std::to_string(i));
        column->set_keys(parse_listed_keys(many));
        column->resize(375, 300);
        QApplication::processEvents();
        QScrollBar* bar = column->scroll_area()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        QCOMPARE(column->title_label()->text(), QStringLiteral("KEY CONFIGURATION"));
        const QPoint title_at = column->title_label()->mapTo(column.get(), QPoint(0, 0));
        QWidget* card = column->hotkeys_card();
        // Measured in the column's coordinates before scrolling. With a card at 40 and a scroll
        // maximum of 200, the card must end at -160 while the title stays put.
        const int card_y = card->mapTo(column.get(), QPoint(0, 0)).y();
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        QCOMPARE(column->title_label()->mapTo(column.get(), QPoint(0, 0)), title_at);
        QVERIFY(column->title_label()->isVisible());
        QCOMPARE(card->mapTo(column.get(), QPoint(0, 0)).y(), card_y - bar->maximum());
        // Every tag is laid out in the column's width: none is cut off at the right.
        QWidget* frame = column->key_config_panel()->keys_frame();
        for (QFrame* tag : column->key_config_panel()->tags()) {
            QVERIFY(frame->rect().contains(tag->geometry()));
        }
    }

    // The window's smallest width leaves each column 328 pixels, less the scroll bar.
    void at_the_smallest_width_every_button_stays_whole() {
        make_column({});
        // Thirty keys overflow the 400 pixel height, so the vertical scroll bar appears and takes
        // its share of the width.
        Keys many(30, "");
        for (std::size_t i = 0; i < many.size(); ++i) many[i] = "key_" + std::to_string(i);
        column->set_keys(parse_listed_keys(many));
        column->hotkeys_card()->set_key(HotkeySlot::toggle, "MOUSE_MIDDLE");
        column->resize(328, 400);
        QApplication::processEvents();
        QTRY_VERIFY(column->scroll_area()->verticalScrollBar()->isVisible());
        QWidget* viewport = column->scroll_area()->viewport();
        auto* keys = column->key_config_panel();
        std::vector<QWidget*> buttons = {keys->add_button(), keys->capture_button()};
        for (const char* type : {"toggle", "hold", "focus_hold", "right_click_hold"}) {
            buttons.push_back(column->hotkeys_card()->key_button(type));
        }
        for (QFrame* tag : keys->tags()) buttons.push_back(tag->findChild<QPushButton*>());
        for (QWidget* button : buttons) {
            // Both edges are checked in viewport coordinates, because a button cut off at the side
            // keeps its full width and would pass a check of size alone.
            const int left = button->mapTo(viewport, QPoint(0, 0)).x();
            QVERIFY(left >= 0 && left + button->width() <= viewport->width());
        }
        QPushButton* toggle = column->hotkeys_card()->key_button("toggle");
        // Ensures the button really is narrow, so that fitting the long name MOUSE_MIDDLE means
        // something.
        QVERIFY(toggle->width() < 70);
        // With no flags, size() treats newlines as line breaks, so a label on several lines counts
        // as its widest line by its total height.
        const QSize text = QFontMetrics(toggle->font()).size(0, toggle->text());
        QVERIFY(text.width() <= toggle->width() && text.height() <= toggle->height());
    }

    void destroying_the_column_ends_a_capture() {
        make_column(capture_callbacks_only());
        QTest::mouseClick(column->key_config_panel()->capture_button(), Qt::LeftButton);
        // Without this check the last one would also pass if no capture had ever begun.
        QVERIFY(route.is_capturing_for_key_list());
        // The route outlives the column and can be asked afterwards; the reset in cleanup then
        // finds nothing to destroy.
        column.reset();
        QVERIFY(!route.is_capturing_for_key_list());
    }
};

// Provides the QApplication that widgets need. The moc include after it is required because a
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(LeftPanelTest)
#include "left_panel_test.moc"
