// The key list, driven as a person does: typing into the entry, clicks on "+", "⌨" and "×". Its
// captures go through an input route on a hub of fake listeners, fed from a thread of the test's
// own as a real listener's thread would, so each capture ends with the posted add on the GUI
// thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "core/input/hotkey_capture_manager.hpp"
#include "core/platform/fake/fake_listeners.hpp"
#include "gui/components/key_config_panel.hpp"
#include "gui/components/key_tag_editor.hpp"
#include "gui/theme/style_sheets.hpp"
#include "gui/theme/theme.hpp"
#include "panel_test_support.hpp"

using dravolin::FakeListeners;
using dravolin::HotkeyCaptureManager;
using dravolin::KeyCode;
using dravolin::listed_texts;
using dravolin::ListedKey;
using dravolin::ListenerKey;
using dravolin::MouseButton;
using dravolin::parse_listed_keys;
using dravolin::SpecialKey;
using dravolin::gui::KeyConfigPanel;
using dravolin::gui::KeyTagEditor;
using Keys = std::vector<std::string>;

namespace {

// The capture button's text while no capture runs; during one it reads "..." instead. verify_idle
// compares against it.
const QString IDLE_TEXT = QStringLiteral("\u2328");

// Reads the label inside each tag, in the order tags() gives them, so comparing the result checks
// the order of the tags as well as their names. Each tag must hold a QLabel, since the pointer
// found is used at once.
QStringList tag_texts(const KeyConfigPanel& panel) {
    QStringList texts;
    for (QFrame* tag : panel.tags()) texts << tag->findChild<QLabel*>()->text();
    return texts;
}

QPushButton* remove_button(QFrame* tag) {
    return tag->findChild<QPushButton*>();
}

// On a thread of its own, like a listener's.
void on_listener_thread(const std::function<void()>& events) {
    std::thread thread(events);
    // Joining means that the listeners have been given every event once this returns, and lets
    // callers capture locals by reference. What those events posted to the GUI thread has not run
    // yet: the caller still has to process events or wait with QTRY_VERIFY.
    thread.join();
}

// How a tag shows: marked (a warning-coloured outline, the name muted) or plain, and its tip.
struct TagLook {
    bool outlined;
    QString text_color;
    QString tip;
    // Compares all three fields, so one check covers outline, text colour and tip together.
    bool operator==(const TagLook&) const = default;
};

// The tip read here is the name label's. The tip of the tag frame around it is a separate
// property, which the test of marked tags compares on its own.
TagLook look_of(QFrame* tag) {
    auto* label = tag->findChild<QLabel*>();
    const QColor warning(QString::fromStdString(dravolin::gui::color("status_paused")));
    return {panel_test::shows_color(*tag, tag->rect(), warning, 2),
            dravolin::gui::shown_text_color(*label), label->toolTip()};
}

// Takes the text as the tag shows it, in upper case, because a plain tag's tip repeats that text:
// "notakey" is expected as plain("NOTAKEY").
TagLook plain(const QString& tag_text) {
    return {false, QString::fromStdString(dravolin::gui::color("text_primary")), tag_text};
}

// Takes the name as listed, not as shown: the tip for "notakey" quotes it in lower case although
// the tag reads NOTAKEY.
TagLook marked(const QString& name) {
    return {true, QString::fromStdString(dravolin::gui::color("text_muted")),
            QStringLiteral("\u201c%1\u201d is not a key this program can press").arg(name)};
}

// The point is in Qt's global coordinates. Handing it to the fake listeners as a press position
// relies on a screen scale of 1, where these equal device pixels; the scaled test has to convert
// them first.
QPoint screen_center(QWidget* widget) {
    return widget->mapToGlobal(widget->rect().center());
}

}  // namespace

// One set of fake listeners and one route serve all the tests, while each test builds its own
// panel with make_panel and cleanup destroys it. A test feeds the listeners from a second thread,
// lets the GUI thread process what was posted, then checks the panel, the route and the reports
// the panel sent. Whatever a test does to the route must therefore be undone before it ends.
class KeyConfigPanelTest : public QObject {
    Q_OBJECT

  private:
    // Declared ahead of the route, whose initialiser calls factory() on it. Members are destroyed
    // in reverse order, so the route is gone before the listeners are.
    FakeListeners listeners;
    HotkeyCaptureManager route{listeners.factory()};
    std::unique_ptr<KeyConfigPanel> panel;
    // One entry for each call of the panel's change callback, holding the whole list at that
    // moment. An empty vector means that the panel reported no change since make_panel.
    std::vector<Keys> reports;
    // The same reports with each key's marks.
    std::vector<std::vector<ListedKey>> marked_reports;

    // Starts a test, or one turn of a case loop, from empty reports and a new panel. The keys
    // given here are not reported, so whatever the reports hold later came from the test's own
    // steps.
    void make_panel(Keys keys = {}) {
        reports.clear();
        marked_reports.clear();
        panel = std::make_unique<KeyConfigPanel>(nullptr, parse_listed_keys(keys),
                                                 [this](std::vector<ListedKey> list) {
                                                     // The texts are taken before the list is moved away
                                                     // on the next line. Both vectors grow together, so
                                                     // the same index means the same report in each.
                                                     reports.push_back(listed_texts(list));
                                                     marked_reports.push_back(std::move(list));
                                                 });
        // Both hooks lead to the fixture's route, which is why tests can ask the panel and the
        // route whether a capture runs and expect the same answer.
        panel->on_capture_start = dravolin::gui::capture_start_through(route);
        panel->on_capture_cancel = dravolin::gui::capture_cancel_through(route);
        dravolin::gui::apply_window_style(*panel);
        panel->resize(360, panel->sizeHint().height());
        panel->show();
        // The tests need a window really on the screen, for visibility checks and for global
        // positions. A QVERIFY that fails in a helper like this one returns from the helper alone:
        // the test is marked as failed, but its caller goes on.
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    }

    // Does not empty the entry first. A refused name stays in it, so a second call after a refusal
    // would type into the old text.
    void type_and_press_return(const QString& text) {
        panel->key_entry()->setFocus();
        QTest::keyClicks(panel->key_entry(), text);
        QTest::keyClick(panel->key_entry(), Qt::Key_Return);
    }

    void start_capture() {
        QTest::mouseClick(panel->capture_button(), Qt::LeftButton);
        QVERIFY(panel->is_capturing());
        // The panel's own flag is not enough: the route must have taken the request too, or no
        // press would ever reach the panel.
        QVERIFY(route.is_capturing_for_key_list());
    }

    // The panel active with the keyboard focus on its capture button, as after Tabs.
    void make_active_panel(Keys keys) {
        make_panel(std::move(keys));
        panel->activateWindow();
        // Until the window is active, QApplication::focusWidget() can be null, and tab() and the
        // keyboard tests send their keys to whatever it returns.
        QVERIFY(QTest::qWaitForWindowActive(panel.get()));
        // From here one Tab leads to the first tag, which the keyboard test counts on.
        panel->capture_button()->setFocus(Qt::TabFocusReason);
    }

    static void tab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }

    // Clicks the name label of the tag at this index and returns the editor only if it is showing,
    // so a null result means that the click opened nothing. The same editor object serves all
    // tags: tests keep the pointer across several openings.
    KeyTagEditor* open_editor_by_click(int tag) {
        QTest::mouseClick(panel->tags()[static_cast<std::size_t>(tag)]->findChild<QLabel*>(),
                          Qt::LeftButton);
        KeyTagEditor* editor = panel->tag_editor();
        return editor && editor->isVisible() ? editor : nullptr;
    }

    // The marks of the keys in the last report.
    std::vector<std::pair<std::optional<double>, bool>> last_marks() const {
        // Each pair is the interval in seconds and the held mark, in list order; no interval means
        // that the key is pressed on every pass. A key marked "every 20 s" and held gives {20.0,
        // true}. At least one report must have come in, since back() on an empty vector is
        // undefined.
        std::vector<std::pair<std::optional<double>, bool>> marks;
        for (const ListedKey& key : marked_reports.back())
            marks.emplace_back(key.interval, key.held);
        return marks;
    }

    // A capture leaves traces in four places: the panel's flag, the route's flag, the button's
    // text and the entry's placeholder. Each must be back, however the capture ended.
    void verify_idle() {
        QVERIFY(!panel->is_capturing());
        QVERIFY(!route.is_capturing_for_key_list());
        QCOMPARE(panel->capture_button()->text(), IDLE_TEXT);
        QCOMPARE(panel->key_entry()->placeholderText(), QStringLiteral("Enter key..."));
    }

  private slots:
    void initTestCase() { QVERIFY(route.start()); }
    // Runs after each test, failed ones included. Some tests end with a capture still waiting;
    // destroying the panel ends it, so the shared route is free for the next test.
    void cleanup() { panel.reset(); }

    void typed_names_are_trimmed_lower_cased_and_refused_when_empty_or_listed() {
        struct Case {
            const char* what;
            Keys before;
            QString typed;
            bool by_plus_button;
            Keys after;
            QString entry_after;
        };
        // An accepted name empties the entry; a refused one stays just as typed, blanks included,
        // so " Space" is still there to be corrected. The comparison with listed names is exact
        // after lower-casing: "f6" is added next to a listed "F6", but "Space" becomes "space" and
        // meets its equal.
        const std::vector<Case> cases = {
            {"Return adds", {}, "  SpAce ", false, {"space"}, ""},
            {"+ adds", {"a"}, "F6", true, {"a", "f6"}, ""},
            {"non-ASCII lower-cased", {}, "\u00c4", false, {"\u00e4"}, ""},
            {"only blanks", {"a"}, "   ", false, {"a"}, "   "},
            {"already listed", {"space"}, " Space", true, {"space"}, " Space"},
            {"listed in upper case by set_keys", {"F6"}, "f6", false, {"F6", "f6"}, ""},
        };
        for (const auto& c : cases) {
            make_panel();
            // set_keys sends no report, so the reports checked below come from the typing alone.
            panel->set_keys(parse_listed_keys(c.before));
            panel->key_entry()->setFocus();
            QTest::keyClicks(panel->key_entry(), c.typed);
            if (c.by_plus_button) {
                QTest::mouseClick(panel->add_button(), Qt::LeftButton);
            } else {
                QTest::keyClick(panel->key_entry(), Qt::Key_Return);
            }
            QVERIFY2(listed_texts(panel->get_keys()) == c.after, c.what);
            QVERIFY2(panel->key_entry()->text() == c.entry_after, c.what);
            // An addition is reported once, with the whole new list: "F6" typed after {"a"} gives
            // the single report {"a", "f6"}. A refusal reports nothing.
            const std::vector<Keys> expected_reports =
                c.after == c.before ? std::vector<Keys>{} : std::vector<Keys>{c.after};
            QVERIFY2(reports == expected_reports, c.what);
            QStringList expected_tags;
            for (const auto& name : c.after) {
                expected_tags << QString::fromStdString(name).toUpper();
            }
            QVERIFY2(tag_texts(*panel) == expected_tags, c.what);
        }
    }

    void set_keys_takes_the_list_unchanged_and_get_keys_gives_a_copy() {
        make_panel({"x"});
        QCOMPARE(tag_texts(*panel), QStringList{"X"});
        // Unlike typing, set_keys neither lower-cases nor drops duplicates: "F6" keeps its capital
        // and "a" gets two tags.
        panel->set_keys(parse_listed_keys({"F6", "a", "a"}));
        QCOMPARE(listed_texts(panel->get_keys()), (Keys{"F6", "a", "a"}));
        QCOMPARE(tag_texts(*panel), (QStringList{"F6", "A", "A"}));
        std::vector<ListedKey> copy = panel->get_keys();
        copy.push_back(ListedKey::parse("z"));
        QCOMPARE(panel->get_keys().size(), std::size_t(3));
        panel->set_keys({});
        QVERIFY(panel->tags().empty());
        // Covers the constructor's list and both set_keys calls: none of them counts as a change
        // to report.
        QVERIFY(reports.empty());
    }

    // Without a check every name is plain; with one, the tags of the names it rejects are marked
    // (those shown already too) and say why, naming the name as listed. Nothing is refused.
    void tags_of_names_the_check_rejects_are_marked_and_say_why() {
        make_panel({"F6", "notakey"});
        QApplication::processEvents();
        QCOMPARE(look_of(panel->tags()[0]), plain("F6"));
        QCOMPARE(look_of(panel->tags()[1]), plain("NOTAKEY"));

        Keys asked;
        // Setting the check asks about the names already listed at once; names added later are
        // asked about as they come in. The lambda records each question in order.
        panel->set_can_press([&](const ListedKey& listed) {
            const std::string& name = listed.text;
            asked.push_back(name);
            return name != "notakey" && name != "???" && name != "ctrl+a";
        });
        type_and_press_return("???");
        QTest::keyClicks(panel->key_entry(), "Ctrl+A");
        QTest::mouseClick(panel->add_button(), Qt::LeftButton);
        type_and_press_return("q");
        QApplication::processEvents();

        QCOMPARE(listed_texts(panel->get_keys()), (Keys{"F6", "notakey", "???", "ctrl+a", "q"}));
        // Five names, five questions: the first two from set_can_press, then one per addition.
        // Adding a key does not ask again about the tags already shown.
        QCOMPARE(asked, (Keys{"F6", "notakey", "???", "ctrl+a", "q"}));
        const std::vector<TagLook> expected{plain("F6"), marked("notakey"), marked("???"),
                                            marked("ctrl+a"), plain("Q")};
        const auto tags = panel->tags();
        QCOMPARE(tags.size(), expected.size());
        for (std::size_t i = 0; i < tags.size(); ++i) {
            QVERIFY2(look_of(tags[i]) == expected[i], qPrintable(expected[i].tip));
            // The whole tag tells, not only its name.
            QCOMPARE(tags[i]->toolTip(), expected[i].outlined ? expected[i].tip : QString());
        }
        // A marked tag is as large as a plain one: the row stays even.
        QCOMPARE(tags[1]->height(), tags[0]->height());
    }

    void each_remove_click_removes_its_own_tag_and_one_occurrence() {
        make_panel({"a", "b", "a"});
        // The name "a" is listed twice and the last tag is clicked. Removing the first match by
        // name would leave {"b", "a"}; the expected {"a", "b"} shows that the position decides.
        QTest::mouseClick(remove_button(panel->tags()[2]), Qt::LeftButton);
        QCOMPARE(listed_texts(panel->get_keys()), (Keys{"a", "b"}));
        QCOMPARE(tag_texts(*panel), (QStringList{"A", "B"}));
        // The tags are fetched again because the indexes have changed with the list.
        QTest::mouseClick(remove_button(panel->tags()[0]), Qt::LeftButton);
        QCOMPARE(listed_texts(panel->get_keys()), Keys{"b"});
        QCOMPARE(tag_texts(*panel), QStringList{"B"});
        QCOMPARE(reports, (std::vector<Keys>{{"a", "b"}, {"b"}}));
    }

    // A list at or past the limit: the tags of the first keys, a note that says why adding
    // waits, and every key kept.
    void a_list_at_its_limit_shows_its_first_keys_and_keeps_the_rest() {
        const std::size_t limit = dravolin::PRESSED_KEYS_LIMIT;
        // numbered(3) gives k0, k1, k2. The names all differ, so none could be refused as already
        // listed and the limit alone decides.
        const auto numbered = [](std::size_t count) {
            Keys keys;
            for (std::size_t i = 0; i < count; ++i) keys.push_back("k" + std::to_string(i));
            return keys;
        };
        struct Case {
            std::size_t count;
            QString note;  // empty: none shown
        };
        const QString full = QStringLiteral("The list is full: %1 keys at most.").arg(limit);
        const QString cut = QStringLiteral(
                                "Only the first %1 of %2 keys are shown and pressed; "
                                "the other 2 stay in the profile as they are.")
                                .arg(limit)
                                .arg(limit + 2);
        // One below the limit shows no note, exactly at it the list counts as full, and two past
        // it the note tells how many keys have no tag. The tags shown are the smaller of count and
        // limit.
        for (const Case& c : {Case{limit - 1, {}}, Case{limit, full}, Case{limit + 2, cut}}) {
            make_panel(numbered(c.count));
            QCOMPARE(panel->tags().size(), std::min(c.count, limit));
            QCOMPARE(panel->limit_note()->isVisible(), !c.note.isEmpty());
            if (!c.note.isEmpty())
                QVERIFY2(panel->limit_note()->text().startsWith(c.note),
                         qPrintable(panel->limit_note()->text()));
        }

        // Past the limit: every key kept, none added.
        QCOMPARE(listed_texts(panel->get_keys()), numbered(limit + 2));
        // The panel is still the one from the loop's last turn, with limit + 2 keys. The refused
        // name stays in the entry, as with other refusals.
        type_and_press_return("new");
        QCOMPARE(panel->key_entry()->text(), QStringLiteral("new"));
        QCOMPARE(panel->get_keys().size(), limit + 2);
        QVERIFY(reports.empty());

        // A removal moves the first key past the limit up, behind the last tag in Tab order too.
        QTest::mouseClick(remove_button(panel->tags()[0]), Qt::LeftButton);
        Keys expected = numbered(limit + 2);
        // With k0 gone, limit + 1 keys remain and the tags run from k1 to k followed by the limit.
        // If the limit were 3, K0 K1 K2 would become K1 K2 K3, with k4 still untagged.
        expected.erase(expected.begin());
        QCOMPARE(reports, std::vector<Keys>{expected});
        QCOMPARE(panel->tags().size(), limit);
        QCOMPARE(tag_texts(*panel).back(), QStringLiteral("K%1").arg(limit));
        QApplication::processEvents();  // the new tag shows
        const auto tags = panel->tags();
        // Starts at the remove button of the last tag but one. Tab must go on to the tag that has
        // just appeared and then to that tag's own remove button, although it was made after the
        // others.
        remove_button(tags[limit - 2])->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(tags[limit - 1]));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), remove_button(tags[limit - 1]));
    }

    void clear_keys_empties_the_list_and_reports_it() {
        make_panel({"a", "b"});
        panel->clear_keys();
        QVERIFY(panel->get_keys().empty());
        QVERIFY(panel->tags().empty());
        // One report holding an empty list, where set_keys({}) would empty the list without any
        // report.
        QCOMPARE(reports, std::vector<Keys>{Keys{}});
    }

    void tags_wrap_onto_new_rows_and_all_stay_inside_the_tag_area() {
        make_panel();
        Keys many;
        for (int i = 0; i < 14; ++i) many.push_back("key_" + std::to_string(i));
        panel->set_keys(parse_listed_keys(many));
        QApplication::processEvents();  // the new tags show
        // A narrower window needs more rows, so it gets the height its layout asks for at that
        // width; otherwise the lower rows might not fit in the tag area.
        panel->resize(260, panel->heightForWidth(260));
        QApplication::processEvents();
        const auto tags = panel->tags();
        QCOMPARE(tags.size(), many.size());
        QSet<int> rows;
        // Starting at -1 lets a first tag at position 0, 0 pass the order check.
        int last_x = -1;
        int last_y = -1;
        for (QFrame* tag : tags) {
            QVERIFY(tag->isVisible());
            QVERIFY(panel->keys_frame()->rect().contains(tag->geometry()));
            // List order: left to right, then down.
            QVERIFY(tag->y() > last_y || (tag->y() == last_y && tag->x() > last_x));
            last_x = tag->x();
            last_y = tag->y();
            rows.insert(tag->y());
        }
        QVERIFY(rows.size() >= 3);
    }

    void capture_adds_the_lower_cased_display_name_of_the_first_press() {
        struct Case {
            const char* what;
            std::function<void(FakeListeners&)> press;
            std::string name;
            QString tag;
        };
        // A press at -5000, -5000 lies far from the panel and still counts for the middle button.
        // Releases before the first press are passed over, and of several presses made before the
        // GUI thread runs, the first one wins.
        const std::vector<Case> cases = {
            {"F6", [](FakeListeners& l) { l.press(SpecialKey::f6); }, "f6", "F6"},
            {"A",
             [](FakeListeners& l) {
                 l.press(KeyCode{"a", 65});
             },
             "a", "A"},
            {"middle button",
             [](FakeListeners& l) { l.click(MouseButton::middle, true, -5000, -5000); },
             "mouse_middle", "MOUSE_MIDDLE"},
            {"X1 button", [](FakeListeners& l) { l.click(MouseButton::x1, true); }, "mouse_4",
             "MOUSE_4"},
            {"a release alone, then a press",
             [](FakeListeners& l) {
                 l.release(SpecialKey::f7);
                 l.click(MouseButton::right, false);
                 l.press(SpecialKey::f7);
             },
             "f7", "F7"},
            {"a second press in the same capture",
             [](FakeListeners& l) {
                 l.press(SpecialKey::f8);
                 l.press(KeyCode{"b", 66});
                 l.click(MouseButton::middle, true);
             },
             "f8", "F8"},
        };
        for (const auto& c : cases) {
            make_panel({"x"});
            start_capture();
            QCOMPARE(panel->capture_button()->text(), QStringLiteral("..."));
            QCOMPARE(panel->key_entry()->placeholderText(),
                     QStringLiteral("Press a key or button, Esc to cancel"));
            QVERIFY(panel->capture_button()->toolTip().contains("Esc"));
            on_listener_thread([&] { c.press(listeners); });
            QTRY_VERIFY2(!reports.empty(), c.what);
            // Lets anything still posted by later presses run as well, so that a wrong second
            // addition would show in the reports.
            QApplication::processEvents();
            QVERIFY2(reports == (std::vector<Keys>{{"x", c.name}}), c.what);
            QVERIFY2(tag_texts(*panel) == (QStringList{"X", c.tag}), c.what);
            verify_idle();
        }
    }

    // Giving up lists nothing: no ESC tag, no MOUSE_LEFT tag. Escape, or a left click anywhere
    // but on the capture button (left clicks are the quick action's), ends the capture.
    void escape_and_a_left_click_give_up_and_list_nothing() {
        const std::pair<const char*, std::function<void(FakeListeners&)>> cases[] = {
            {"Escape", [](FakeListeners& l) { l.press(SpecialKey::esc); }},
            {"a click on another window",
             [](FakeListeners& l) { l.click(MouseButton::left, true, -5000, -5000); }},
        };
        for (const auto& [what, press] : cases) {
            make_panel({"x"});
            start_capture();
            // The structured binding is captured under its own name with an initialiser, since a
            // lambda cannot capture one directly in every C++ version and compiler.
            on_listener_thread([&, &press = press] { press(listeners); });
            QTRY_VERIFY2(!panel->is_capturing(), what);
            verify_idle();
            QVERIFY2(listed_texts(panel->get_keys()) == Keys{"x"}, what);
            QVERIFY2(reports.empty(), what);
            // Releases both, whichever of them was pressed, so nothing is left down for the next
            // turn.
            on_listener_thread([&] {
                listeners.release(SpecialKey::esc);
                listeners.click(MouseButton::left, false, -5000, -5000);
            });
        }
        // A click on the entry while the capture waits: the listener sees the press first, then
        // the entry takes the focus, as a person typing a name instead expects.
        make_panel();
        start_capture();
        const QPoint on_entry = screen_center(panel->key_entry());
        on_listener_thread(
            [&] { listeners.click(MouseButton::left, true, on_entry.x(), on_entry.y()); });
        QTest::mouseClick(panel->key_entry(), Qt::LeftButton);
        on_listener_thread(
            [&] { listeners.click(MouseButton::left, false, on_entry.x(), on_entry.y()); });
        QTRY_VERIFY(!panel->is_capturing());
        verify_idle();
        type_and_press_return("q");
        QCOMPARE(listed_texts(panel->get_keys()), Keys{"q"});
    }

    void a_release_alone_keeps_the_capture_waiting() {
        make_panel();
        start_capture();
        on_listener_thread([&] {
            listeners.click(MouseButton::left, false);
            listeners.release(SpecialKey::f6);
        });
        // That nothing happens cannot be waited for with QTRY_VERIFY, so the event loop runs for a
        // fixed 50 ms before the capture is checked.
        QTest::qWait(50);
        QVERIFY(panel->is_capturing());
        QVERIFY(reports.empty());
    }

    void capturing_a_listed_name_ends_the_capture_and_adds_nothing() {
        make_panel({"f6"});
        start_capture();
        on_listener_thread([&] { listeners.press(SpecialKey::f6); });
        // Waits on the panel's flag, because a name already listed brings no report to wait for.
        QTRY_VERIFY(!panel->is_capturing());
        verify_idle();
        QCOMPARE(listed_texts(panel->get_keys()), Keys{"f6"});
        QVERIFY(reports.empty());
    }

    void the_click_on_the_capture_button_ends_the_capture_without_adding_it() {
        make_panel();
        start_capture();
        const QPoint on_button = screen_center(panel->capture_button());
        // The listener sees the press first, then the button gets the click.
        on_listener_thread(
            [&] { listeners.click(MouseButton::left, true, on_button.x(), on_button.y()); });
        QApplication::processEvents();
        // The panel must leave its capture running on this press. Had the press ended it, the
        // click that follows would find the panel idle and start a new capture instead of ending
        // this one.
        QVERIFY(panel->is_capturing());
        QTest::mouseClick(panel->capture_button(), Qt::LeftButton);
        on_listener_thread(
            [&] { listeners.click(MouseButton::left, false, on_button.x(), on_button.y()); });
        QApplication::processEvents();
        verify_idle();
        QVERIFY(panel->get_keys().empty());
        QVERIFY(reports.empty());
    }

    // The pointer still rests on the button just clicked: another button pressed there is the
    // key the user means.
    void a_side_or_right_press_on_the_capture_button_is_captured() {
        // The exception for the capture button holds for the left button alone, which is the one
        // that clicks it.
        for (auto [button, name] : {std::pair{MouseButton::x2, "mouse_5"},
                                    std::pair{MouseButton::right, "mouse_right"}}) {
            make_panel();
            start_capture();
            const QPoint on_button = screen_center(panel->capture_button());
            on_listener_thread(
                [&] { listeners.click(button, true, on_button.x(), on_button.y()); });
            QTRY_VERIFY(!panel->is_capturing());
            QCOMPARE(listed_texts(panel->get_keys()), Keys{name});
        }
    }

    void a_press_left_over_from_an_ended_capture_is_not_taken_by_the_next() {
        make_panel();
        start_capture();
        on_listener_thread([&] { listeners.press(SpecialKey::f6); });  // posted, not yet run
        QTest::mouseClick(panel->capture_button(), Qt::LeftButton);    // ends the capture
        start_capture();                                               // a new one
        // Now the first capture's posted F6 is delivered while the second capture waits. It must
        // be recognised as belonging to the ended one and dropped; the F9 that follows shows that
        // the second capture still takes a press.
        QApplication::processEvents();
        QVERIFY(panel->is_capturing());
        on_listener_thread([&] { listeners.press(SpecialKey::f9); });
        QTRY_VERIFY(!panel->is_capturing());
        QCOMPARE(listed_texts(panel->get_keys()), Keys{"f9"});
    }

    void typing_works_while_capturing() {
        make_panel();
        start_capture();
        // The typed events go straight to the entry and never pass through the fake listeners, so
        // the route sees no press and the capture goes on.
        type_and_press_return("q");
        QCOMPARE(listed_texts(panel->get_keys()), Keys{"q"});
        QVERIFY(panel->is_capturing());
    }

    void destroying_the_panel_while_capturing_ends_the_capture_and_drops_posted_work() {
        make_panel();
        start_capture();
        panel.reset();
        QVERIFY(!route.is_capturing_for_key_list());
        make_panel();
        start_capture();
        on_listener_thread([&] { listeners.press(SpecialKey::f6); });  // posted to the panel
        panel.reset();
        // make_panel cleared the reports, so they stay empty only if the F6 posted to the
        // destroyed panel is dropped.
        QApplication::processEvents();  // the posted add must not run on the destroyed panel
        QVERIFY(reports.empty());
    }

    // ...and says the capture ended without a press, so that the hotkeys take the next one.
    void a_listener_that_cannot_start_leaves_the_panel_idle() {
        make_panel();
        std::vector<std::string> told;
        // The hook being replaced is first copied into the lambda, so the wrapper notes the call
        // and still passes it on to the route.
        panel->on_capture_start = [&, start = panel->on_capture_start](
                                      std::optional<QRect> button,
                                      KeyConfigPanel::CaptureTaken taken) {
            told.push_back("start");
            return start(button, std::move(taken));
        };
        panel->on_capture_cancel = [&] { told.push_back("cancel"); };
        // The route has been running since initTestCase. It is stopped first so that the next
        // start has to go through the listeners, which are now told to fail.
        route.stop();
        listeners.fail_start(true);
        QVERIFY(!route.start());
        QTest::mouseClick(panel->capture_button(), Qt::LeftButton);
        listeners.fail_start(false);
        verify_idle();
        QCOMPARE(told, (std::vector<std::string>{"start", "cancel"}));
        // The tests after this one share the route and expect it to be running.
        QVERIFY(route.start());
    }

    // Tab reaches the tag, Return opens its editor with the focus in the interval; Tab, Space
    // and Return do the rest. The context-menu key opens it too, and the focus goes back to the
    // tag when it closes.
    void a_tags_marks_are_set_and_cleared_from_the_keyboard() {
        make_active_panel({"f1", "w"});
        tab();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(panel->tags()[0]));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        KeyTagEditor* editor = panel->tag_editor();
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(editor->title()->text(), QStringLiteral("F1"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor->interval_entry()));
        QTest::keyClicks(editor->interval_entry(), "20");
        tab();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor->held_check()));
        QTest::keyClick(editor->held_check(), Qt::Key_Space);
        QTest::keyClick(editor->held_check(), Qt::Key_Return);
        QVERIFY(!editor->isVisible());
        // The report covers the whole list: the unmarked "w" appears with no interval and not
        // held.
        QCOMPARE(last_marks(), (decltype(last_marks()){{20.0, true}, {std::nullopt, false}}));
        QCOMPARE(tag_texts(*panel), (QStringList{"F1 \u00b7 every 20 s \u00b7 held", "W"}));
        QCOMPARE(panel->get_keys()[0].interval, std::optional(20.0));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(panel->tags()[0]));

        // Clear, reached with Tab and pressed with Space.
        QTest::keyClick(panel->tags()[0], Qt::Key_Menu);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->interval_entry()->text(), QStringLiteral("20"));
        QVERIFY(editor->held_check()->isChecked());
        // The first Tab goes from the interval to the held check, the second on to Clear.
        tab();
        tab();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor->clear_button()));
        QTest::keyClick(editor->clear_button(), Qt::Key_Space);
        QVERIFY(!editor->isVisible());
        QCOMPARE(last_marks(),
                 (decltype(last_marks()){{std::nullopt, false}, {std::nullopt, false}}));
        QCOMPARE(tag_texts(*panel), (QStringList{"F1", "W"}));
        // One report for Return and one for Clear: typing and ticking inside the editor are not
        // reported until they are applied.
        QCOMPARE(marked_reports.size(), std::size_t(2));
    }

    // A click on the tag opens the editor; the mouse sets the mark, Set applies, Escape leaves
    // the key as it was; a click on "×" removes the tag without opening anything.
    void a_tags_marks_are_set_and_cleared_with_the_mouse() {
        make_active_panel({"1", "mouse_left"});
        KeyTagEditor* editor = open_editor_by_click(1);
        QVERIFY(editor);
        QTest::mouseClick(editor->interval_entry(), Qt::LeftButton);
        // A decimal comma is accepted: "1,5" is kept as 1.5 and shown with a point.
        QTest::keyClicks(editor->interval_entry(), "1,5");
        QTest::mouseClick(editor->set_button(), Qt::LeftButton);
        QCOMPARE(last_marks(), (decltype(last_marks()){{std::nullopt, false}, {1.5, false}}));
        QCOMPARE(tag_texts(*panel)[1], QStringLiteral("MOUSE_LEFT \u00b7 every 1.5 s"));

        QVERIFY(open_editor_by_click(0));
        QTest::mouseClick(editor->held_check(), Qt::LeftButton);
        QTest::keyClick(editor->interval_entry(), Qt::Key_Escape);
        QVERIFY(!editor->isVisible());
        // Still only the report from setting 1.5 s: the tick made before Escape was thrown away,
        // and the reopened editor shows the box empty again.
        QCOMPARE(marked_reports.size(), std::size_t(1));
        QVERIFY(open_editor_by_click(0));
        QVERIFY(!editor->held_check()->isChecked());
        QTest::mouseClick(editor->held_check(), Qt::LeftButton);
        QTest::mouseClick(editor->set_button(), Qt::LeftButton);
        QCOMPARE(tag_texts(*panel)[0], QStringLiteral("1 \u00b7 held"));

        QVERIFY(open_editor_by_click(1));
        QTest::mouseClick(editor->clear_button(), Qt::LeftButton);
        // Clearing the second key takes its interval away and leaves the first key's held mark
        // alone.
        QCOMPARE(last_marks(),
                 (decltype(last_marks()){{std::nullopt, true}, {std::nullopt, false}}));

        QTest::mouseClick(remove_button(panel->tags()[0]), Qt::LeftButton);
        QVERIFY(!editor->isVisible());
        QCOMPARE(reports.back(), Keys{"mouse_left"});
    }

    void an_interval_it_cannot_keep_is_refused_with_its_reason_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        // The expected text comes from the core's own refusal of 0.0, so it follows that wording.
        // Both range cases share it: a day is 86400 seconds, and 86401 is one too many.
        const auto range = QString::fromStdString(*dravolin::key_interval_refusal(0.0));
        QTest::newRow("too short") << "0.05" << range;
        QTest::newRow("past a day") << "86401" << range;
        QTest::newRow("no number") << "20s"
                                   << "Type a number of seconds, or nothing";
    }

    // The editor stays open with the reason; the key keeps its interval.
    void an_interval_it_cannot_keep_is_refused_with_its_reason() {
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        std::vector<ListedKey> keys = parse_listed_keys({"f1"});
        keys[0].interval = 20.0;
        make_active_panel({});
        // make_active_panel takes names only, so a key that already has an interval goes in
        // through set_keys, which also leaves the reports empty.
        panel->set_keys(keys);
        KeyTagEditor* editor = open_editor_by_click(0);
        QVERIFY(editor);
        // Selects the old "20" so that the typed text replaces it. Appended instead, "0.05" would
        // make "200.05", a different number from the one to be refused.
        QTest::keyClick(editor->interval_entry(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor->interval_entry(), typed);
        QTest::keyClick(editor->interval_entry(), Qt::Key_Return);
        QVERIFY(editor->isVisible());
        QVERIFY(editor->refusal_label()->isVisible());
        QCOMPARE(editor->refusal_label()->text(), reason);
        QVERIFY(reports.empty());
        QCOMPARE(panel->get_keys()[0].interval, std::optional(20.0));

        // Emptied, the field means every pass again.
        QTest::keyClick(editor->interval_entry(), Qt::Key_A, Qt::ControlModifier);
        // An empty field is a valid answer and not a missing number: it removes the interval, and
        // the refusal before it does not keep the editor open.
        QTest::keyClick(editor->interval_entry(), Qt::Key_Delete);
        QTest::keyClick(editor->interval_entry(), Qt::Key_Return);
        QVERIFY(!editor->isVisible());
        QCOMPARE(last_marks(), (decltype(last_marks()){{std::nullopt, false}}));
    }
};

// Supplies a main that makes the QApplication and runs the private slots. The other two tests
// write their own, as they have something to do before the application exists.
QTEST_MAIN(KeyConfigPanelTest)
#include "key_config_panel_test.moc"
