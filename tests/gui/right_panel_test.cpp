/*
 * Checks RightPanel as the column that joins the profiles, target windows and controls panels.
 * Every callback given to it writes one line into a shared log, so a single comparison covers
 * which callbacks ran, in which order and with which arguments. User input must reach that log,
 * while calls made by code must change the display and leave the log empty. The last test lowers
 * the window until the column scrolls and checks that the title stays in place.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QtTest>

#include "gui/components/right_panel.hpp"
#include "gui/theme/style_sheets.hpp"
#include "panel_test_support.hpp"

using namespace dravolin::gui;

class RightPanelTest : public QObject {
    Q_OBJECT

    QStringList calls;  // every callback, in order, with its arguments
    std::unique_ptr<QWidget> window;
    // Valid from build() until cleanup(), as the window owns it.
    RightPanel* panel = nullptr;

    void build(std::vector<std::string> profiles) {
        // Makes a callback that logs a fixed word and the name it receives, such as "save Alpha".
        // The inner lambda keeps only the pointer to the word, so the word must be a string
        // literal or something else that outlives the panel.
        auto name_call = [this](const char* what) {
            return [this, what](const std::string& name) {
                calls << QString("%1 %2").arg(what, QString::fromStdString(name));
            };
        };
        panel = new RightPanel(
            nullptr, std::move(profiles),
            RightPanel::Callbacks{
                .on_profile_select = name_call("select"),
                .on_profile_save = name_call("save"),
                .on_profile_save_as = [this] { calls << "save as"; },
                .on_profile_delete = name_call("delete"),
                .on_open_profiles_folder = [this] { calls << "open folder"; },
                .on_target_windows_change =
                    [this](const std::string& text, bool pause) {
                        // The flag is logged as a digit: the text Diablo IV with pausing on
                        // becomes "focus Diablo IV 1".
                        calls
                            << QString("focus %1 %2").arg(QString::fromStdString(text)).arg(pause);
                    },
                .on_start = [this] { calls << "start"; },
                .on_stop = [this] { calls << "stop"; },
            });
        window = panel_test::show_in_window(panel);
        calls.clear();  // the window's first focus may land in the entry and leave it
    }

    // Where the scroll bar draws its handle.
    static QRect handle_of(QScrollBar& bar) {
        // Fills in by hand what the style needs to place the handle: the range and the page step
        // set its length, the slider position sets where it sits.
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = bar.orientation();
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.sliderPosition = bar.sliderPosition();
        option.sliderValue = bar.value();
        option.pageStep = bar.pageStep();
        option.singleStep = bar.singleStep();
        return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                           QStyle::SC_ScrollBarSlider, &bar);
    }

  private slots:
    void cleanup() {
        // The window goes before the log is emptied, so anything reported while it is torn down is
        // dropped as well.
        window.reset();
        calls.clear();
    }

    void built_without_names() {
        build({});
        QCOMPARE(panel->title_label()->text(), QString("SETTINGS & CONTROLS"));
        QCOMPARE(shown_text_color(*panel->title_label()), QString("#d4a017"));
        QCOMPARE(panel->get_current_profile(), std::string("Default"));
        QCOMPARE(panel->profiles_panel()->profile_dropdown()->count(), 1);
        // The defaults of the focus settings: no target text, and pausing switched on.
        QCOMPARE(panel->get_focus_settings(), std::make_pair(std::string(), true));
        QCOMPARE(panel->controls_panel()->status_label()->text(), QString("Status: Stopped"));
    }

    void user_actions_reach_the_callbacks_given_to_the_column() {
        build({"Alpha", "Beta"});
        ControlsPanel& controls = *panel->controls_panel();
        QTest::mouseClick(controls.start_button(), Qt::LeftButton);
        QTest::mouseClick(controls.stop_button(), Qt::LeftButton);
        QTest::mouseClick(panel->profiles_panel()->save_button(), Qt::LeftButton);
        QTest::mouseClick(panel->profiles_panel()->delete_button(), Qt::LeftButton);
        QLineEdit& entry = *panel->target_windows_panel()->target_entry();
        QTest::mouseClick(&entry, Qt::LeftButton);
        // Typing alone reports nothing; the log below has a single entry for the text, made by
        // Return.
        QTest::keyClicks(&entry, "Diablo IV");
        QTest::keyClick(&entry, Qt::Key_Return);
        QTest::mouseClick(panel->target_windows_panel()->pause_checkbox(), Qt::LeftButton);
        // Return reports; the click on the check box leaves the focus in the entry (a click
        // takes no focus), and the box reports its flip with the entry's text.
        QCOMPARE(calls, (QStringList{"start", "stop", "save Alpha", "delete Alpha",
                                     "focus Diablo IV 1", "focus Diablo IV 0"}));
        QCOMPARE(QApplication::focusWidget(), &entry);
    }

    void calls_pass_through_and_report_nothing() {
        build({"Alpha", "Beta"});
        // Alpha is shown but no longer listed. The column passes the list on and leaves the choice
        // of the shown name to the profiles panel.
        panel->set_profiles({"Beta", "Gamma"});
        QCOMPARE(panel->get_current_profile(), std::string("Alpha"));  // kept though unlisted
        panel->set_current_profile("Gamma");
        QCOMPARE(panel->get_current_profile(), std::string("Gamma"));
        panel->set_target_windows("Diablo IV");
        panel->set_pause_on_unfocus(false);
        QCOMPARE(panel->get_focus_settings(), std::make_pair(std::string("Diablo IV"), false));

        ControlsPanel& controls = *panel->controls_panel();
        // The three run states are set directly, with no engine behind them; only the display of
        // the controls panel is checked.
        panel->set_running();
        QCOMPARE(controls.status_color(), std::string("#28a745"));
        panel->set_paused();
        QCOMPARE(controls.status_label()->text(), QString("Status: Paused (window unfocused)"));
        panel->set_stopped();
        QVERIFY(controls.start_button()->isEnabled() && !controls.stop_button()->isEnabled());
        // The hint is added to the button's own label in brackets.
        panel->set_hotkey_hint(std::string("F9"));
        QCOMPARE(controls.start_button()->text(), QString::fromUtf8("▶ START (F9)"));
        // None of the setters above may come back as a callback, or code that updates the view
        // would be taken for the user acting.
        QVERIFY(calls.isEmpty());
    }

    void a_low_column_scrolls_under_a_fixed_title() {
        build({"Alpha"});
        // Too low for the whole content, so the scroll bar has to appear.
        window->setFixedHeight(320);
        QScrollBar& bar = *panel->scroll_area()->verticalScrollBar();
        QTRY_VERIFY(bar.isVisible());
        QVERIFY(bar.maximum() > 0);
        QLabel& title = *panel->title_label();
        // Both positions are mapped to the panel and not to the direct parents, so the title and
        // the scrolled content are measured on the same scale.
        const QPoint title_at = title.mapTo(panel, QPoint(0, 0));
        QWidget& profiles = *panel->profiles_panel();
        const int profiles_y = profiles.mapTo(panel, QPoint(0, 0)).y();

        const QRect handle = handle_of(bar);
        QCOMPARE(panel_test::pixel(bar, handle.center()), QColor("#d4a017"));
        // The bar is hovered on its handle, which then takes the lighter gold after a repaint,
        // hence the retry.
        panel_test::hover_at(bar, handle.center());
        QTRY_COMPARE(panel_test::pixel(bar, handle.center()), QColor("#e6b422"));

        // A click below the handle pages down, as in any scroll bar.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(bar.width() / 2, bar.height() - 3));
        QTRY_VERIFY(bar.value() > 0);
        QCOMPARE(title.mapTo(panel, QPoint(0, 0)), title_at);
        QVERIFY(title.isVisible());
        // Scrolling down moves the content up, so the profiles panel must now have a smaller y
        // than before.
        QVERIFY(profiles.mapTo(panel, QPoint(0, 0)).y() < profiles_y);
    }
};

// Supplies main() with a QApplication, which the widgets need; the moc include has to come after
// the class.
QTEST_MAIN(RightPanelTest)
#include "right_panel_test.moc"
