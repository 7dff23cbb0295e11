/*
 * Builds a target window panel next to a second text entry, moves focus between the two with mouse
 * clicks and checks the pairs of text and pause flag that the panel hands to its callback. Leaving
 * the entry, pressing Return or clicking the check box reports both values; typing alone and the
 * setters report nothing. Because reports hang on focus, the focus helpers wait until it has
 * really moved before a test goes on. The window is built before each test and destroyed after it.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

#include "gui/components/target_windows_panel.hpp"
#include "gui/theme/style_sheets.hpp"
#include "panel_test_support.hpp"

using namespace dravolin::gui;

using Report = std::pair<std::string, bool>;

// Compared in full with the entry's hint, so a change of wording in the panel has to be made here
// too.
const QString PLACEHOLDER = QStringLiteral("Every window, or e.g. Diablo IV");

class TargetWindowsPanelTest : public QObject {
    Q_OBJECT

    std::vector<Report> reports;
    // Owns the panel and the second entry; both raw pointers are valid only from init to cleanup.
    std::unique_ptr<QWidget> window;
    TargetWindowsPanel* panel = nullptr;
    QLineEdit* elsewhere = nullptr;  // another entry in the same window

    QLineEdit& entry() { return *panel->target_entry(); }

    void focus_entry() {
        QTest::mouseClick(&entry(), Qt::LeftButton);
        // Focus may arrive only after events are processed, so this keeps the event loop running
        // until it does or the wait times out.
        QTRY_VERIFY(entry().hasFocus());
    }

    // Takes focus away from the target entry, which is what makes the panel report.
    void leave_entry() {
        QTest::mouseClick(elsewhere, Qt::LeftButton);
        QTRY_VERIFY(elsewhere->hasFocus());
    }

  private slots:
    void init() {
        reports.clear();
        panel = new TargetWindowsPanel(
            nullptr, {}, true,
            [this](const std::string& text, bool pause) { reports.emplace_back(text, pause); });
        window = panel_test::show_in_window(panel);
        elsewhere = new QLineEdit(window.get());
        window->layout()->addWidget(elsewhere);
        // Focus starts outside the panel, so the first focus_entry in a test is a real change and
        // the placeholder is showing.
        elsewhere->setFocus();
        QTRY_VERIFY(elsewhere->hasFocus());
        reports.clear();  // the entry may have held the window's first focus
    }

    void cleanup() { window.reset(); }

    void a_fresh_panel_holds_no_target_and_pauses() {
        QCOMPARE(panel->get_settings(), Report("", true));
        QCOMPARE(entry().placeholderText(), PLACEHOLDER);
        QVERIFY(panel->pause_checkbox()->isChecked());
        QCOMPARE(shown_text_color(entry()), QString("#ffffff"));
        QCOMPARE(entry().palette().color(QPalette::PlaceholderText).name(), QString("#9ca3af"));
    }

    void leaving_the_entry_reports_the_text_as_typed() {
        focus_entry();
        QTest::keyClicks(&entry(), "  Diablo IV, Path of Exile ");
        QVERIFY(reports.empty());  // typing alone reports nothing
        leave_entry();
        // The outer blanks and the comma come through untouched: the panel neither trims nor
        // splits what it reports.
        QCOMPARE(reports, std::vector<Report>{Report("  Diablo IV, Path of Exile ", true)});
    }

    void return_reports_and_so_does_leaving_unchanged() {
        focus_entry();
        QTest::keyClicks(&entry(), "Diablo IV");
        QTest::keyClick(&entry(), Qt::Key_Return);
        QTest::keyClick(&entry(), Qt::Key_Enter);
        leave_entry();
        focus_entry();
        leave_entry();
        // The four reports are Return, Enter, the first leave and the second leave, the last with
        // nothing typed in between.
        QCOMPARE(reports, std::vector<Report>(4, Report("Diablo IV", true)));
    }

    void switching_to_another_window_reports() {
        focus_entry();
        QTest::keyClicks(&entry(), "Game");
        QWidget other;
        other.show();
        other.activateWindow();
        // Activation is asynchronous, and the entry loses focus only once the other window has
        // become active.
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(reports, std::vector<Report>{Report("Game", true)});
    }

    void the_check_box_reports_after_its_flip() {
        panel->set_target_windows("Diablo IV");
        QTest::mouseClick(panel->pause_checkbox(), Qt::LeftButton);
        // The pair carries the new state: the box began checked, so the first click reports false.
        QCOMPARE(reports.back(), Report("Diablo IV", false));
        // Its text takes the click as well.
        QCheckBox& box = *panel->pause_checkbox();
        // Ten pixels from the right edge lies on the label, away from the box itself.
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 10, box.height() / 2));
        QCOMPARE(reports.back(), Report("Diablo IV", true));
        // Two clicks give two reports; the set_target_windows call above added none.
        QCOMPARE(reports.size(), size_t(2));
    }

    void setters_report_nothing() {
        panel->set_target_windows("Diablo IV");
        panel->set_pause_on_unfocus(false);
        QCOMPARE(panel->get_settings(), Report("Diablo IV", false));
        panel->set_target_windows("");
        QCOMPARE(panel->get_target_windows(), std::string());
        QVERIFY(reports.empty());
    }

    void placeholder_shows_only_while_empty_and_unfocused() {
        focus_entry();
        QVERIFY(entry().placeholderText().isEmpty());
        // The hint is never taken for a target: the text reads as empty both with and without it.
        QCOMPARE(panel->get_target_windows(), std::string());
        leave_entry();
        QCOMPARE(entry().placeholderText(), PLACEHOLDER);
        QCOMPARE(panel->get_target_windows(), std::string());
    }

    // An empty field means every window: the placeholder says so, and the check box's label
    // says that only this program's own window then pauses, while only blanks and commas are
    // typed too; a title brings back the label of the pause it then makes.
    void an_empty_field_says_it_means_every_window() {
        QCheckBox& box = *panel->pause_checkbox();
        const QString no_target("No target: only this window pauses");
        const QString targets("Pause when no target window is in front");
        QCOMPARE(box.text(), no_target);
        QVERIFY(box.toolTip().contains("Without a target every window gets the keys"));
        focus_entry();
        QTest::keyClicks(&entry(), " , ");
        QCOMPARE(box.text(), no_target);
        QTest::keyClicks(&entry(), "Game");
        // The keys were added to what was there, so the field now holds " , Game", and one title
        // among blanks and commas is enough.
        QCOMPARE(box.text(), targets);
        entry().selectAll();
        QTest::keyClick(&entry(), Qt::Key_Backspace);
        QCOMPARE(box.text(), no_target);
        panel->set_target_windows("Diablo IV");
        // The label follows a text set from code as well as a typed one.
        QCOMPARE(box.text(), targets);
        QVERIFY(reports.empty());  // typing alone reports nothing
    }

    void built_with_values() {
        // Built without a callback, and held by its own window apart from the one init made.
        auto holder =
            panel_test::show_in_window(new TargetWindowsPanel(nullptr, " Diablo ", false));
        auto* built = holder->findChild<TargetWindowsPanel*>();
        QCOMPARE(built->get_settings(), Report(" Diablo ", false));
    }
};

// Supplies a main of its own, so this test has to be built as a separate program from the speed
// panel's. The moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TargetWindowsPanelTest)
#include "target_windows_panel_test.moc"
