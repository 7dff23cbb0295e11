// The hotkeys card, driven by clicks on its key buttons and check boxes.
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "../../tools/hotkeys_card_json.hpp"
#include "gui/components/compact_hotkeys_card.hpp"
#include "gui/theme/style_sheets.hpp"

using dravolin::HotkeySlot;
using dravolin::gui::CompactHotkeysCard;
using nlohmann::ordered_json;

namespace {

const QString EMPTY = QStringLiteral("\u2014");
const QString WAITING = QStringLiteral("...");
// The slots' names in the JSON config. The tests pair them by position with keys and callback
// names, so this order must stay that of the lists used beside it.
const std::vector<std::string> TYPES = {"toggle", "hold", "focus_hold", "right_click_hold"};
// The slots that have a check box; the toggle has none.
const std::vector<std::string> HOLD_TYPES = {"hold", "focus_hold", "right_click_hold"};
// The names the callbacks record, by slot.
const char* const CAPTURE_START[] = {"on_toggle_capture_start", "on_hold_capture_start",
                                     "on_focus_capture_start", "on_rclick_capture_start"};
// Looked up by the slot's index, so the empty first entry holds the toggle's place and keeps the
// holds lined up with their names.
const char* const ENABLED_CHANGE[] = {"", "on_hold_enabled_change", "on_focus_enabled_change",
                                      "on_rclick_enabled_change"};

}  // namespace

// Tests call make_card for a fresh card, then act on it by clicks, as a user would, or by its
// setters, as the program would. They check three things against each other: the text on the
// buttons, the config read back as JSON, and the callbacks recorded in events.
class CompactHotkeysCardTest : public QObject {
    Q_OBJECT

  private:
    // Callback names in the order they came, so a test can check the sequence as well as the
    // calls.
    std::vector<std::string> events;
    // The card's callbacks hold this object's pointer and write to events. Declared after events,
    // the card is destroyed before it.
    std::unique_ptr<CompactHotkeysCard> card;

    // A card whose callbacks record "<callback>" or "<callback> true|false".
    void make_card() {
        // Needed by tests that build several cards in a row: each starts with no record of the one
        // before.
        events.clear();
        card = std::make_unique<CompactHotkeysCard>(
            nullptr,
            CompactHotkeysCard::Callbacks{
                .on_capture_start =
                    [this](HotkeySlot slot) {
                        events.push_back(CAPTURE_START[dravolin::index_of(slot)]);
                    },
                .on_enabled_change =
                    [this](HotkeySlot slot, bool value) {
                        // A toggle reported here by mistake would record " true" or " false" with
                        // no name, which matches no expected entry.
                        events.push_back(std::string(ENABLED_CHANGE[dravolin::index_of(slot)]) +
                                         (value ? " true" : " false"));
                    },
                .on_capture_cancel = [this] { events.push_back("on_capture_cancel"); },
            });
        // Styled before it is shown, so that the sizes and fonts measured by the tests are those
        // of the styled card.
        dravolin::gui::apply_window_style(*card);
        card->show();
        // Clicks and the isVisible checks need a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(card.get()));
    }

    // The text on the button, which can differ from the slot's key: a very long name is cut short
    // here but whole in get_config.
    QString shown(const std::string& type) { return card->key_button(type)->text(); }
    void set_config(const ordered_json& config) { dravolin::gui::set_hotkeys_json(*card, config); }
    ordered_json get_config() const { return dravolin::gui::hotkeys_json(*card); }

  private slots:
    // Qt Test runs this after each test, a failed one too, so no card stays open into the next.
    void cleanup() { card.reset(); }

    void a_new_card_shows_empty_slots_and_cleared_check_boxes() {
        make_card();
        for (const auto& type : TYPES) QCOMPARE(shown(type), EMPTY);
        // The toggle has no check box, so asking for it gives null; callers must not dereference
        // it unchecked.
        QVERIFY(card->enabled_check_box("toggle") == nullptr);
        for (const auto& type : HOLD_TYPES) {
            QVERIFY(!card->enabled_check_box(type)->isChecked());
            QVERIFY(card->enabled_check_box(type)->text().isEmpty());
        }
        QCOMPARE(card->key_button("toggle")->size(), QSize(70, 35));
        QVERIFY(!card->is_enabled(HotkeySlot::hold) && !card->is_enabled(HotkeySlot::focus_hold) &&
                !card->is_enabled(HotkeySlot::right_click_hold));
    }

    void set_config_reads_both_key_forms_and_get_config_gives_plain_names() {
        struct Case {
            const char* what;
            ordered_json key;  // the entry's "key"; discarded means missing
            QString shown;
        };
        // The first three rows carry a usable name. The others have none, by a missing key, an
        // empty text, a null or a wrong type, and all of them must empty the slot without an
        // error.
        const std::vector<Case> cases = {
            {"object with name", {{"name", "F6"}}, "F6"},
            {"plain name", "F6", "F6"},
            {"mouse name", {{"name", "MOUSE_4"}, {"is_mouse", true}}, "MOUSE_4"},
            {"missing", ordered_json(ordered_json::value_t::discarded), EMPTY},
            {"empty name", "", EMPTY},
            {"null", nullptr, EMPTY},
            {"object without name", {{"is_mouse", false}}, EMPTY},
            {"name not text", {{"name", 7}}, EMPTY},
        };
        make_card();
        for (const auto& c : cases) {
            // Gives the toggle a key first, so that a row expecting the empty mark proves the slot
            // was cleared and not merely left alone.
            card->set_key(HotkeySlot::toggle, "OLD");
            ordered_json entry = ordered_json::object();
            // Leaves "key" out of the entry altogether for the missing case, which is a different
            // input from a key that is null.
            if (!c.key.is_discarded()) entry["key"] = c.key;
            set_config({{"toggle", entry}, {"hold", entry}});
            // All rows run inside one test function, so the row's name goes with the check to tell
            // which one failed.
            QVERIFY2(shown("toggle") == c.shown, c.what);
            QVERIFY2(shown("hold") == c.shown, c.what);
        }
    }

    void get_config_after_set_config() {
        make_card();
        // Set directly and left out of the config below, to show that set_config touches only the
        // slots it is given.
        card->set_key(HotkeySlot::focus_hold, "Q");
        set_config({
            {"toggle", {{"key", {{"name", "F6"}}}, {"enabled", false}}},
            {"hold", {{"key", "MOUSE_LEFT"}, {"enabled", true}}},
            {"right_click_hold", {{"key", nullptr}}},
        });
        const ordered_json expected = {
            {"toggle", {{"key", "F6"}}},  // its "enabled" neither read nor written
            {"hold", {{"key", "MOUSE_LEFT"}, {"enabled", true}}},
            {"focus_hold", {{"key", "Q"}, {"enabled", false}}},            // not in the map: kept
            {"right_click_hold", {{"key", nullptr}, {"enabled", false}}},  // missing: false
        };
        // Comparing the dumps checks the order of the entries too: ordered_json writes them as
        // they were inserted, not sorted by name.
        QCOMPARE(get_config().dump(), expected.dump());
        // A second config naming the toggle alone must leave the hold's check mark from the first
        // one in place.
        set_config({{"toggle", {{"key", "F7"}, {"enabled", true}}}});
        QCOMPARE(shown("toggle"), QStringLiteral("F7"));
        QVERIFY(card->is_enabled(HotkeySlot::hold));
    }

    // A name too wide for the button is shown smaller on one line, but stays the slot's key.
    void long_names_are_kept_whole() {
        make_card();
        // One name for each slot, in the order of TYPES, so that names[i] belongs to TYPES[i] in
        // the loop below.
        const std::vector<std::string> names = {"MOUSE_MIDDLE", "BACKSPACE", "MEDIA_VOLUME_DOWN",
                                                "R-SHIFT"};
        card->set_key(HotkeySlot::toggle, names[0]);
        card->set_key(HotkeySlot::hold, names[1]);
        card->set_key(HotkeySlot::focus_hold, names[2]);
        card->set_key(HotkeySlot::right_click_hold, names[3]);
        // Read from the card after all four are set: the keys must be the full names, whatever the
        // buttons show.
        const ordered_json config = get_config();
        for (std::size_t i = 0; i < TYPES.size(); ++i) {
            QCOMPARE(config[TYPES[i]]["key"].dump(), ordered_json(names[i]).dump());
        }
        for (const auto& type : TYPES) {
            QPushButton* button = card->key_button(type);
            QVERIFY2(!button->text().contains('\n'), qPrintable(button->text()));
            // Measured with the button's own font, since that is what shrinks to make a long name
            // fit. The button itself keeps its size, as checked next.
            QVERIFY(QFontMetrics(button->font()).horizontalAdvance(button->text()) <=
                    button->width());
            QCOMPARE(button->size(), QSize(70, 35));
        }
        // Too long even at the least size: cut short, the whole name in the tool tip.
        card->set_key(HotkeySlot::toggle, "MEDIA_VOLUME_DOWN_AND_MORE_OF_IT");
        QPushButton* button = card->key_button("toggle");
        // U+2026 is the ellipsis that marks a name cut short.
        QVERIFY(button->text().endsWith(QChar(0x2026)));
        QCOMPARE(button->toolTip(), QStringLiteral("MEDIA_VOLUME_DOWN_AND_MORE_OF_IT"));
        // The cut is for display only; a config saved from the card still gets the whole name.
        QCOMPARE(get_config()["toggle"]["key"].dump(),
                 ordered_json("MEDIA_VOLUME_DOWN_AND_MORE_OF_IT").dump());
    }

    void a_key_button_click_shows_the_wait_mark_and_starts_that_capture() {
        const std::vector<std::string> callbacks = {
            "on_toggle_capture_start", "on_hold_capture_start", "on_focus_capture_start",
            "on_rclick_capture_start"};
        for (std::size_t i = 0; i < TYPES.size(); ++i) {
            // A new card for each slot, so events holds this slot's calls alone and no capture is
            // left waiting from the last round.
            make_card();
            set_config({{TYPES[i], {{"key", "F2"}}}});
            QTest::mouseClick(card->key_button(TYPES[i]), Qt::LeftButton);
            QCOMPARE(shown(TYPES[i]), WAITING);
            // While the slot waits, its mark stands in for the key in the config as well:
            // get_config gives "..." until the capture ends.
            QCOMPARE(get_config()[TYPES[i]]["key"].dump(), ordered_json("...").dump());
            QCOMPARE(events, std::vector<std::string>{callbacks[i]});
            // Again: the capture is abandoned and the slot shows its key again.
            QTest::mouseClick(card->key_button(TYPES[i]), Qt::LeftButton);
            QCOMPARE(shown(TYPES[i]), QStringLiteral("F2"));
            // The inner parentheses keep the macro from taking the comma between the braces as the
            // start of another argument.
            QCOMPARE(events, (std::vector<std::string>{callbacks[i], "on_capture_cancel"}));
        }
    }

    // One capture waits at a time: a click on another slot moves it there, and the slot that
    // waited shows its key again.
    void a_capture_moved_to_another_slot_leaves_no_wait_mark_behind() {
        make_card();
        card->set_key(HotkeySlot::hold, "F7");
        QTest::mouseClick(card->key_button("hold"), Qt::LeftButton);
        QTest::mouseClick(card->key_button("toggle"), Qt::LeftButton);
        QCOMPARE(shown("hold"), QStringLiteral("F7"));
        QCOMPARE(shown("toggle"), WAITING);
        // Two starts and no on_capture_cancel between them: whoever handles the callbacks must
        // take a new start as replacing the capture that was waiting.
        QCOMPARE(events,
                 (std::vector<std::string>{"on_hold_capture_start", "on_toggle_capture_start"}));
        // Setting the key is what ends a successful capture: the name replaces the wait mark.
        card->set_key(HotkeySlot::toggle, "F8");
        QCOMPARE(shown("toggle"), QStringLiteral("F8"));
    }

    // While a slot waits, the line under the slots and its button's tip say how to give up; the
    // capture given up shows the old key again. A message shows when none waits, and a new
    // capture clears it.
    void the_waiting_slot_says_how_to_give_up_and_messages_show_under_the_slots() {
        make_card();
        card->set_key(HotkeySlot::hold, "F7");
        QVERIFY(!card->message_label()->isVisible());
        // Taken while the message line is hidden; the card must return to this height once the
        // capture is given up.
        const int idle_height = card->sizeHint().height();

        QTest::mouseClick(card->key_button("hold"), Qt::LeftButton);
        const QString waiting = QStringLiteral("Hold: press a key or button, Esc to cancel");
        QVERIFY(card->message_label()->isVisible());
        QCOMPARE(card->message_label()->text(), waiting);
        QCOMPARE(card->key_button("hold")->toolTip(), waiting);
        // Giving up names a slot, and a call for one that isn't waiting must not disturb the one
        // that is.
        card->give_up_capture(HotkeySlot::toggle);  // not the slot that waits
        QCOMPARE(shown("hold"), WAITING);
        // Giving up brings back the key the slot had before the click, whereas cancel_capture
        // leaves the slot empty.
        card->give_up_capture(HotkeySlot::hold);
        QCOMPARE(shown("hold"), QStringLiteral("F7"));
        // The prompt must leave the tool tip as well as the line, or the button would go on
        // offering Esc with nothing to cancel.
        QVERIFY(!card->key_button("hold")->toolTip().contains("Esc"));
        QVERIFY(!card->message_label()->isVisible());
        QCOMPARE(card->sizeHint().height(), idle_height);

        const std::string refused = "F6 is already the Toggle key. Hold keeps F7.";
        card->set_message(refused);
        QVERIFY(card->message_label()->isVisible());
        QCOMPARE(card->message_label()->text().toStdString(), refused);
        // Wrapped in the card's width, never widening it.
        card->resize(300, card->heightForWidth(300));
        // Lets the layout act on the new size, so the label's geometry read next is the current
        // one.
        QApplication::processEvents();
        // right() is the last pixel column inside the label, so a value below the card's width
        // means nothing sticks out.
        QVERIFY(card->message_label()->geometry().right() < card->width());

        QTest::mouseClick(card->key_button("toggle"), Qt::LeftButton);
        // message() holds only what set_message gave. The prompt for a waiting slot appears in the
        // same label but is not returned here.
        QCOMPARE(card->message(), std::string());
        QCOMPARE(card->message_label()->text(),
                 QStringLiteral("Toggle: press a key or button, Esc to cancel"));
        card->set_key(HotkeySlot::toggle, "F8");
        // The refusal was dropped when the capture began, so it does not come back once the key is
        // set.
        QVERIFY(!card->message_label()->isVisible());
    }

    // The tips say the left button's rules: never the toggle, allowed for the holds.
    void the_slots_tips_say_what_the_left_button_may_be() {
        make_card();
        QVERIFY(card->key_button("toggle")->toolTip().contains("cannot be the toggle"));
        for (const auto& type : HOLD_TYPES) {
            QVERIFY2(card->key_button(type)->toolTip().contains("left mouse button"), type.c_str());
        }
    }

    void cancel_capture_clears_only_a_waiting_slot() {
        make_card();
        card->set_key(HotkeySlot::hold, "F3");
        card->set_key(HotkeySlot::focus_hold, "F4");
        QTest::mouseClick(card->key_button("hold"), Qt::LeftButton);
        // Drops the start recorded by the click, so that the check at the end sees only what
        // cancel_capture itself reports.
        events.clear();
        card->cancel_capture(HotkeySlot::focus_hold);  // shows a name: unchanged
        QCOMPARE(shown("hold"), WAITING);
        card->cancel_capture(HotkeySlot::hold);
        QCOMPARE(shown("hold"), EMPTY);  // although it had a key before the click
        QCOMPARE(shown("focus_hold"), QStringLiteral("F4"));
        // Cancelling from code reports nothing, unlike a second click on the waiting button, which
        // records on_capture_cancel.
        QVERIFY(events.empty());
    }

    void only_a_click_on_a_check_box_reports_its_new_value() {
        const std::vector<std::string> names = {"on_hold_enabled_change", "on_focus_enabled_change",
                                                "on_rclick_enabled_change"};
        make_card();
        // The boxes are set both by set_enabled and through the config, since neither way may
        // report a change: a config being loaded is not the user's doing.
        card->set_enabled(HotkeySlot::hold, true);
        card->set_enabled(HotkeySlot::focus_hold, true);
        set_config({{"right_click_hold", {{"enabled", true}}}});
        QVERIFY(card->is_enabled(HotkeySlot::hold) && card->is_enabled(HotkeySlot::focus_hold) &&
                card->is_enabled(HotkeySlot::right_click_hold));
        QVERIFY(events.empty());
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < HOLD_TYPES.size(); ++i) {
            QCheckBox* box = card->enabled_check_box(HOLD_TYPES[i]);
            // Each box starts checked, so the first click reports false and the second true, for
            // the hold "on_hold_enabled_change false" and then "on_hold_enabled_change true".
            QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
            QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
            expected.push_back(names[i] + " false");
            expected.push_back(names[i] + " true");
        }
        QCOMPARE(events, expected);
    }

    void a_card_without_callbacks_takes_clicks() {
        // Built with no callbacks given: the clicks must still change what the card shows, with
        // nobody there to tell.
        CompactHotkeysCard bare;
        dravolin::gui::apply_window_style(bare);
        bare.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bare));
        QTest::mouseClick(bare.key_button("focus_hold"), Qt::LeftButton);
        QCheckBox* box = bare.enabled_check_box("focus_hold");
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QCOMPARE(bare.key_button("focus_hold")->text(), WAITING);
        QVERIFY(bare.is_enabled(HotkeySlot::focus_hold));
    }
};

// Starts a full QApplication, which widgets need.
QTEST_MAIN(CompactHotkeysCardTest)
#include "compact_hotkeys_card_test.moc"
