/*
 * Checks the three check boxes of a QuickActionsPanel: their flags, the reports that clicks cause
 * and the colours they are drawn in. init() shows a new panel for each test and records every
 * callback as a triple in the order spacebar, left click, right click. Clicks must add a triple
 * with the full state, while set_states() and the constructor must add none. Colour checks look
 * only inside the square that the style assigns to the box.
 */
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtTest>

#include "gui/components/quick_actions.hpp"
#include "gui/theme/style_sheets.hpp"
#include "panel_test_support.hpp"

using namespace dravolin::gui;

using States = QuickActionsPanel::States;

class QuickActionsTest : public QObject {
    Q_OBJECT

    std::vector<States> reports;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt's parent and child tree, so it is valid from init() until
    // cleanup().
    QuickActionsPanel* panel = nullptr;

    void click(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton); }

    // The check box's square, where the style draws it.
    static QRect box_of(QCheckBox& check_box) {
        // initFrom() copies the widget's rectangle, state and font into the option, from which the
        // style works out the square.
        QStyleOptionButton option;
        option.initFrom(&check_box);
        return check_box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &check_box);
    }

  private slots:
    void init() {
        reports.clear();
        panel = new QuickActionsPanel(nullptr, false, false, false, [this](bool s, bool l, bool r) {
            reports.emplace_back(s, l, r);
        });
        window = panel_test::show_in_window(panel);
    }

    void cleanup() { window.reset(); }

    void a_fresh_panel_has_every_flag_off() {
        QCOMPARE(panel->get_states(), States(false, false, false));
        QCOMPARE(panel->spacebar_checkbox()->text(), QString("Spacebar"));
        QCOMPARE(panel->left_click_checkbox()->text(), QString("Left Click"));
        QCOMPARE(panel->right_click_checkbox()->text(), QString("Right Click"));
    }

    void each_click_reports_all_three_flags() {
        // On and off again gives two reports, the second with all flags false; the flags set later
        // stay on in the reports that follow.
        click(panel->right_click_checkbox());
        click(panel->right_click_checkbox());
        click(panel->spacebar_checkbox());
        // A click on the text flips the flag too.
        QCheckBox& left = *panel->left_click_checkbox();
        QTest::mouseClick(&left, Qt::LeftButton, {}, QPoint(left.width() - 5, left.height() / 2));
        QCOMPARE(reports, (std::vector<States>{{false, false, true},
                                               {false, false, false},
                                               {true, false, false},
                                               {true, true, false}}));
        QCOMPARE(panel->get_states(), States(true, true, false));
    }

    void set_states_sets_only_what_is_given_and_reports_nothing() {
        // An argument that is empty or left out keeps its flag, so only the left click changes
        // here and the call without arguments below changes nothing.
        panel->set_states(std::nullopt, true);
        QCOMPARE(panel->get_states(), States(false, true, false));
        panel->set_states();
        QCOMPARE(panel->get_states(), States(false, true, false));
        panel->set_states(true, false, true);
        QCOMPARE(panel->get_states(), States(true, false, true));
        QVERIFY(panel->is_spacebar_enabled());
        QVERIFY(!panel->is_left_click_enabled());
        QVERIFY(panel->is_right_click_enabled());
        QVERIFY(reports.empty());
    }

    void built_with_flags_reports_nothing() {
        // A second panel beside the one from init(), in a window that the local holder destroys
        // when the test ends.
        auto holder = panel_test::show_in_window(new QuickActionsPanel(nullptr, true, false, true));
        auto* built = holder->findChild<QuickActionsPanel*>();
        QCOMPARE(built->get_states(), States(true, false, true));
        click(built->left_click_checkbox());  // no callback: only the flag flips
        QCOMPARE(built->get_states(), States(true, true, true));
    }

    void a_ticked_box_is_gold_with_a_dark_tick() {
        QCheckBox& box = *panel->spacebar_checkbox();
        const QRect square = box_of(box);
        QCOMPARE(square.size(), QSize(16, 16));
        QVERIFY(!panel_test::shows_color(box, square, QColor("#d4a017"), 2));
        click(&box);
        // An empty box under the pointer has its own fill, so the pointer is moved away before the
        // ticked colour is judged.
        panel_test::hover(*panel->right_click_checkbox());  // pointer off the box
        QTRY_VERIFY(panel_test::shows_color(box, square, QColor("#d4a017"), 2));
        // Taking 3 pixels off each side of the 16 by 16 square leaves its inner 10 by 10, so the
        // dark colour found is the tick and not an edge.
        QVERIFY(panel_test::shows_color(box, square.adjusted(3, 3, -3, -3), QColor("#0d0d12"), 12));
        QCOMPARE(shown_text_color(box), QString("#ffffff"));
        // Under the pointer an empty box takes the hover fill.
        QCheckBox& right = *panel->right_click_checkbox();
        // The pointer still rests on this box from the hover above.
        QTRY_VERIFY(panel_test::shows_color(right, box_of(right), QColor("#e6b422"), 2));
    }
};

QTEST_MAIN(QuickActionsTest)
#include "quick_actions_test.moc"
