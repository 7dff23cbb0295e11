/*
 * Drives the panel of the start and stop buttons through its setters and through mouse clicks, and
 * checks its status text, colours, button states and callbacks. Before each test a new panel is
 * put in a window of its own, with callbacks that only count, and afterwards the window is
 * destroyed. The setters change how the panel looks and must never raise the counts; clicks raise
 * them and leave the look alone. Two tests build further panels of their own, one without
 * callbacks and one whose callback throws.
 */
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "gui/components/controls_panel.hpp"
#include "gui/theme/style_sheets.hpp"
#include "gui/theme/theme.hpp"
#include "panel_test_support.hpp"

using namespace dravolin::gui;

class ControlsPanelTest : public QObject {
    Q_OBJECT

    int starts = 0;
    int stops = 0;
    // The window holds the panel as its child, so panel is a plain pointer that may be used from
    // init to cleanup and is not deleted by hand.
    std::unique_ptr<QWidget> window;
    ControlsPanel* panel = nullptr;

    // The colour is checked twice, as the panel reports it and as read back from the label, so
    // that the two cannot drift apart. A failed check returns from this helper only; the calling
    // test goes on.
    void check_look(const QString& text, const QString& color, bool start, bool stop) {
        QCOMPARE(panel->status_label()->text(), text);
        QCOMPARE(QString::fromStdString(panel->status_color()), color);
        QCOMPARE(shown_text_color(*panel->status_label()), color);
        QCOMPARE(panel->start_button()->isEnabled(), start);
        QCOMPARE(panel->stop_button()->isEnabled(), stop);
    }

    // Qt ignores a mouse click on a disabled button, so the counts rise only for those that are
    // enabled.
    void click_both() {
        QTest::mouseClick(panel->start_button(), Qt::LeftButton);
        QTest::mouseClick(panel->stop_button(), Qt::LeftButton);
    }

  private slots:
    void init() {
        starts = stops = 0;
        panel = new ControlsPanel(
            nullptr, [this] { ++starts; }, [this] { ++stops; });
        window = panel_test::show_in_window(panel);
    }

    void cleanup() { window.reset(); }

    void the_four_looks() {
        struct Step {
            const char* name;
            std::function<void()> call;
            QString text;
            QString color;
            bool start;
            bool stop;
        };
        // The steps run on one panel, each starting from the look the last one left, so their
        // order matters. Pausing changes the text and colour only: after running it leaves Start
        // off and Stop on, after stopping the reverse. A panel just built reads "Stopped" too, but
        // in grey and with both buttons on.
        const std::vector<Step> steps = {
            {"built", [] {}, "Status: Stopped", "#9ca3af", true, true},
            {"running", [this] { panel->set_running(); }, "Status: Running", "#28a745", false,
             true},
            {"paused after running", [this] { panel->set_paused(); },
             "Status: Paused (window unfocused)", "#ffc107", false, true},
            {"stopped", [this] { panel->set_stopped(); }, "Status: Stopped", "#dc3545", true,
             false},
            {"paused after stopped: buttons untouched", [this] { panel->set_paused(); },
             "Status: Paused (window unfocused)", "#ffc107", true, false},
        };
        for (const Step& step : steps) {
            step.call();
            // Logged before the checks, so the last name printed before a failure is the step that
            // failed.
            qInfo() << step.name;
            check_look(step.text, step.color, step.start, step.stop);
        }
        // The counts only go up, so a sum of 0 means that neither callback ran.
        QCOMPARE(starts + stops, 0);  // setters report nothing
    }

    // The run's figures go on a line of their own under the status, which keeps its text; the
    // line keeps its room while empty, so nothing below moves as a run starts and stops.
    void the_run_detail_has_its_own_line_under_the_status() {
        // Taken before any detail is set; the height must be the same with the line filled and
        // with it emptied again.
        const int height = panel->sizeHint().height();
        panel->set_running();
        panel->set_detail("14.8 presses/s \u00b7 27 presses left");
        QCOMPARE(panel->status_label()->text(), QString("Status: Running"));
        QCOMPARE(panel->detail_label()->text(),
                 QString::fromUtf8("14.8 presses/s \u00b7 27 presses left"));
        QVERIFY(panel->detail_label()->isVisible());
        QVERIFY(panel->detail_label()->y() > panel->status_label()->y());
        QCOMPARE(shown_text_color(*panel->detail_label()),
                 QString::fromStdString(dravolin::gui::color("text_muted")));
        QCOMPARE(panel->sizeHint().height(), height);
        panel->set_detail("");
        QCOMPARE(panel->detail_text(), std::string());
        QCOMPARE(panel->sizeHint().height(), height);
    }

    void set_status_keeps_the_colour_unless_one_is_given() {
        panel->set_running();
        panel->set_status("Warming up");
        check_look("Status: Warming up", "#28a745", false, true);
        // An empty colour counts as none given, so the green of the running state stays.
        panel->set_status("Still warming", std::string());
        check_look("Status: Still warming", "#28a745", false, true);
        // A given colour changes the label alone; the buttons stay as set_running left them.
        panel->set_status("Odd", std::string("#ffc107"));
        check_look("Status: Odd", "#ffc107", false, true);
    }

    void clicks_reach_the_callbacks_only_while_enabled() {
        click_both();
        QCOMPARE(starts, 1);
        QCOMPARE(stops, 1);

        panel->enable_buttons(false, false);
        click_both();
        QCOMPARE(starts, 1);
        QCOMPARE(stops, 1);

        // Without arguments both buttons are enabled, whatever their state was.
        panel->enable_buttons();
        QVERIFY(panel->start_button()->isEnabled() && panel->stop_button()->isEnabled());
        panel->set_running();  // Start disabled while running
        click_both();
        // Start is off while running, so of this pair of clicks only Stop counts: starts stays 1
        // and stops goes from 1 to 2.
        QCOMPARE(starts, 1);
        QCOMPARE(stops, 2);
    }

    void buttons_name_the_toggle_key() {
        // No hint has been set yet, so F6 is the key a new panel names.
        QCOMPARE(panel->start_button()->text(), QString::fromUtf8("▶ START (F6)"));
        QCOMPARE(panel->stop_button()->text(), QString::fromUtf8("■ STOP (F6)"));
        panel->set_hotkey_hint(std::string("MOUSE_4"));
        QCOMPARE(panel->start_button()->text(), QString::fromUtf8("▶ START (MOUSE_4)"));
        QCOMPARE(panel->stop_button()->text(), QString::fromUtf8("■ STOP (MOUSE_4)"));
        // Too long for the button: the bare label, the key named in the tool tip.
        panel->set_hotkey_hint(std::string("MOUSE_MIDDLE"));
        QCOMPARE(panel->start_button()->text(), QString::fromUtf8("▶ START"));
        QCOMPARE(panel->stop_button()->text(), QString::fromUtf8("■ STOP"));
        QCOMPARE(panel->start_button()->toolTip(), QString::fromUtf8("▶ START (MOUSE_MIDDLE)"));
        // With the key left out, each label must fit its button in the button's own font.
        for (QPushButton* button : {panel->start_button(), panel->stop_button()}) {
            QVERIFY(QFontMetrics(button->font()).horizontalAdvance(button->text()) <
                    button->width());
        }
        // No hint and an empty one are the same: no brackets on the label, and the tool tip left
        // by MOUSE_MIDDLE is cleared.
        for (const std::optional<std::string>& none :
             {std::optional<std::string>{}, std::optional<std::string>{""}}) {
            panel->set_hotkey_hint(none);
            QCOMPARE(panel->start_button()->text(), QString::fromUtf8("▶ START"));
            QCOMPARE(panel->stop_button()->text(), QString::fromUtf8("■ STOP"));
            QCOMPARE(panel->start_button()->toolTip(), QString());
        }
        QCOMPARE(starts + stops, 0);
    }

    void start_shows_its_hover_fill_under_the_pointer() {
#ifdef Q_OS_WIN
        QSKIP("under Wine a pointer moved by the test gives a button no hover state");
#endif
        QPushButton& start = *panel->start_button();
        // A point near the left edge at half height, where the button's fill is read; the same
        // point serves for Stop below.
        const QPoint inside(10, start.height() / 2);
        QCOMPARE(panel_test::pixel(start, inside), QColor("#28a745"));
        panel_test::hover(start);
        // The hover repaint comes through the event loop, so the pixel is read again and again
        // until it matches or the time runs out.
        QTRY_COMPARE(panel_test::pixel(start, inside), QColor("#2ecc71"));
        // Moving on to Stop must give Start its plain fill back, not just light up the other
        // button.
        panel_test::hover(*panel->stop_button());
        QTRY_COMPARE(panel_test::pixel(start, inside), QColor("#28a745"));
        QTRY_COMPARE(panel_test::pixel(*panel->stop_button(), inside), QColor("#e74c3c"));
    }

    void a_panel_without_callbacks_takes_clicks() {
        auto holder = panel_test::show_in_window(new ControlsPanel);
        // The panel was handed straight to the window, so it is looked up there again.
        auto* lone = holder->findChild<ControlsPanel*>();
        QTest::mouseClick(lone->start_button(), Qt::LeftButton);
        QTest::mouseClick(lone->stop_button(), Qt::LeftButton);
        // A click changes nothing on the panel by itself: the status waits for a setter call.
        QCOMPARE(lone->status_label()->text(), QString("Status: Stopped"));
    }

    void a_failing_callback_does_not_escape_the_click() {
        auto holder = panel_test::show_in_window(
            new ControlsPanel(nullptr, [] { throw std::runtime_error("engine gone"); }));
        auto* failing = holder->findChild<ControlsPanel*>();
        QTest::mouseClick(failing->start_button(), Qt::LeftButton);
        // Getting here shows that the exception was stopped inside the panel, as Qt does not
        // support one passing through its event handling. The button also stays usable for another
        // try.
        QVERIFY(failing->start_button()->isEnabled());
    }
};

// The panel is a widget and its pixels are read, so a full QApplication is started.
QTEST_MAIN(ControlsPanelTest)
#include "controls_panel_test.moc"
