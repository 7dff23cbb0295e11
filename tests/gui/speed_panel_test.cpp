// The speed panel, driven as a person does: values typed into its fields and confirmed with
// Return, the run limit picked from the keyboard.
#include <memory>
#include <optional>
#include <vector>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "core/engine/run_timing.hpp"
#include "gui/components/delay_chart.hpp"
#include "gui/components/speed_panel.hpp"
#include "panel_test_support.hpp"

using dravolin::RunTiming;
using dravolin::StopAfter;
using dravolin::gui::SpeedPanel;

// The run limit table keeps this type in its test columns, and addColumn and QFETCH move values
// through Qt's meta-type system, so the type is declared to it here. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(std::optional<StopAfter>)

namespace {

// Replaces a field's text as a person does: select it all, type, confirm with Return.
void type_into(QAbstractSpinBox* field, const QString& text) {
    field->setFocus(Qt::TabFocusReason);
    // Ctrl+A selects the old text so that the first typed digit replaces it; without it the new
    // digits would join the old ones.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

}  // namespace

// Each test drives a newly built, unfolded panel and checks what its two callbacks recorded. The
// lists hold the reports in order, so comparing a whole list checks the number of reports as well
// as their values.
class SpeedPanelTest : public QObject {
    Q_OBJECT

  private:
    // Owns the shown window and the panel inside it; the raw panel pointer is good only as long as
    // this window lives.
    std::unique_ptr<QWidget> window;
    SpeedPanel* panel = nullptr;
    std::vector<RunTiming> paces;
    std::vector<std::optional<StopAfter>> limits;

    void make_panel() {
        paces.clear();
        limits.clear();
        // Destroys the previous test's window, and the panel with it, before the next one is
        // built.
        window.reset();
        panel = new SpeedPanel(
            nullptr, SpeedPanel::Callbacks{
                         .on_timing_change = [this](const RunTiming& t) { paces.push_back(t); },
                         .on_stop_after_change =
                             [this](const std::optional<StopAfter>& l) { limits.push_back(l); },
                     });
        window = panel_test::show_in_window(panel);
        // The panel starts folded, so one click opens it; the check below confirms that the fields
        // can be reached.
        QTest::mouseClick(panel->fold_button(), Qt::LeftButton);
        QVERIFY(panel->delay_box()->isVisible());
    }

    // Maps the index in the refusal table to a box: 0 is the delay, 1 the shortest hold, 2 the
    // longest. The index is not range checked.
    QSpinBox* field(int index) const {
        return std::vector<QSpinBox*>{panel->delay_box(), panel->hold_min_box(),
                                      panel->hold_max_box()}[static_cast<std::size_t>(index)];
    }

  private slots:
    // Qt Test calls init before each test function and again before each data row, so no row sees
    // values left by another.
    void init() { make_panel(); }

    void a_typed_pace_is_reported_and_redrawn() {
        QCOMPARE(panel->delay_box()->value(), 50);
        const double default_mean = panel->chart()->histogram().mean_ms;
        // This band lies well apart from the 340 to 460 expected later, so a chart that was never
        // redrawn cannot pass both checks.
        QVERIFY(default_mean > 40 && default_mean < 60);

        type_into(panel->delay_box(), "400");
        type_into(panel->hold_max_box(), "90");
        // Each confirmed edit reports the whole pace, not just the changed field: the first keeps
        // the default holds of 10 and 40, the second keeps the 400 typed before it.
        QCOMPARE(paces, (std::vector<RunTiming>{{400, 10, 40}, {400, 10, 90}}));
        QVERIFY(panel->timing_refusal()->isHidden());
        // The chart is drawn from the new pace: its delays centre on the new mean.
        const double mean = panel->chart()->histogram().mean_ms;
        QVERIFY2(mean > 340 && mean < 460, qPrintable(QString::number(mean)));
        QVERIFY(panel->chart()->histogram().high_ms > 400);
    }

    // The boxes must let out-of-range numbers be typed for these rows to work: a spin box with a
    // maximum of 60000 would reject the last digit of 70000.
    void a_refused_value_shows_its_reason_and_keeps_the_last_good_pace_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("delay too short") << 0 << "5"
                                         << "The mean delay must be 10 to 60000 ms";
        QTest::newRow("delay too long") << 0 << "70000"
                                        << "The mean delay must be 10 to 60000 ms";
        QTest::newRow("hold of nothing") << 1 << "0"
                                         << "A hold must be 1 to 5000 ms";
        // 41 is a valid hold by itself; it is refused only because the longest hold is still at
        // its default of 40.
        QTest::newRow("shortest above longest") << 1 << "41"
                                                << "The shortest hold is longer than the longest";
    }

    void a_refused_value_shows_its_reason_and_keeps_the_last_good_pace() {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        // Copied before the refused value goes in, so the comparison below shows that the chart
        // kept its old data.
        const std::vector<int> counts = panel->chart()->histogram().counts;

        // The fetched column hides the method of the same name, hence the explicit this.
        type_into(this->field(field), typed);
        QVERIFY(paces.empty());
        QVERIFY(panel->timing_refusal()->isVisible());
        QCOMPARE(panel->timing_refusal()->text(), reason);
        QCOMPARE(panel->timing(), RunTiming{});
        QCOMPARE(panel->chart()->histogram().counts, counts);

        // Put right, the reason goes and the pace is reported.
        type_into(this->field(field), field == 0 ? "60" : "20");
        QVERIFY(panel->timing_refusal()->isHidden());
        // Exactly one report, from the corrected value. In the hold rows that is 20, which is
        // within 1 to 5000 and below the longest hold of 40.
        QCOMPARE(paces.size(), std::size_t(1));
        QVERIFY(!panel->timing().refusal());
    }

    // The arrow keys step a value and report it at once, as Return does.
    void an_arrow_key_steps_the_value() {
        panel->hold_min_box()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(panel->hold_min_box(), Qt::Key_Up);
        // One step from the default of 10 gives 11, with no Return pressed.
        QCOMPARE(paces, (std::vector<RunTiming>{{50, 11, 40}}));
    }

    // The first column counts Down presses from the no-limit entry. Picking a mode must report the
    // limit in "first" with that mode's default amount; typing must then report "then", or nothing
    // if "then" is empty and a reason is given.
    void the_run_limit_modes_data() {
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<StopAfter>>("first");
        QTest::addColumn<std::optional<StopAfter>>("then");
        QTest::addColumn<QString>("reason");
        using Unit = StopAfter::Unit;
        QTest::newRow("minutes") << 1 << "2.5" << std::optional(StopAfter{Unit::minutes, 30})
                                 << std::optional(StopAfter{Unit::minutes, 2.5}) << QString();
        QTest::newRow("presses") << 2 << "500" << std::optional(StopAfter{Unit::presses, 1000})
                                 << std::optional(StopAfter{Unit::presses, 500}) << QString();
        QTest::newRow("no presses")
            << 2 << "0" << std::optional(StopAfter{Unit::presses, 1000})
            << std::optional<StopAfter>()
            << "A run limit in presses must be a whole number from 1 to 100000000";
        // One minute past the 1440 of a full day, so it tests the upper bound itself.
        QTest::newRow("minutes past a day")
            << 1 << "1441" << std::optional(StopAfter{Unit::minutes, 30})
            << std::optional<StopAfter>()
            << "A run limit in minutes must be above 0 and at most 1440";
    }

    // Picked with the arrow keys on the drop-down; the amount typed after it.
    void the_run_limit_modes() {
        QFETCH(int, downs);
        QFETCH(QString, typed);
        QFETCH(std::optional<StopAfter>, first);
        QFETCH(std::optional<StopAfter>, then);
        QFETCH(QString, reason);
        QVERIFY(!panel->limit_amount()->isEnabled());

        panel->limit_mode()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < downs; ++i) QTest::keyClick(panel->limit_mode(), Qt::Key_Down);
        // Only the last report counts here, because two Downs pass through minutes on the way to
        // presses.
        QCOMPARE(limits.back(), first);
        QVERIFY(panel->limit_amount()->isEnabled());
        // Drops the reports of the mode change, so what follows comes from the typed amount alone.
        limits.clear();

        type_into(panel->limit_amount(), typed);
        QCOMPARE(panel->limit_refusal()->text(), reason);
        QCOMPARE(panel->limit_refusal()->isVisible(), !reason.isEmpty());
        // An empty "then" means that no report arrives at all, which differs from a reported empty
        // limit, the sign for no limit.
        if (then) {
            QCOMPARE(limits, std::vector<std::optional<StopAfter>>{then});
        } else {
            QVERIFY(limits.empty());
        }

        // Back to no limit, from the keyboard: reported, the amount off, no reason left.
        panel->limit_mode()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(panel->limit_mode(), Qt::Key_Home);
        // In the refused rows the list was empty until now, so this entry can only come from the
        // Home key.
        QCOMPARE(limits.back(), std::optional<StopAfter>());
        QVERIFY(!panel->limit_amount()->isEnabled());
        QVERIFY(panel->limit_refusal()->isHidden());
    }

    // Folded, one line sums up what is in force; the button unfolds it from the keyboard too.
    void folded_it_sums_up_the_values() {
        type_into(panel->delay_box(), "120");
        panel->limit_mode()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(panel->limit_mode(), Qt::Key_Down);
        type_into(panel->limit_amount(), "5");
        type_into(panel->hold_min_box(), "99");  // refused: the summary keeps the good pace
        QTest::mouseClick(panel->fold_button(), Qt::LeftButton);
        QVERIFY(!panel->delay_box()->isVisible());
        // The delay and limit are the typed 120 and 5, while the hold range is still the default
        // 10 to 40, as 99 exceeds the longest hold.
        QCOMPARE(panel->fold_button()->text(),
                 QStringLiteral("120 ms \u00b7 hold 10\u201340 ms \u00b7 5 min  \u25be"));

        panel->fold_button()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(panel->fold_button(), Qt::Key_Space);
        QVERIFY(panel->is_expanded());
        QVERIFY(panel->delay_box()->isVisible());
    }

    // A profile's values show without a report, and a reason shown before goes.
    void a_profile_shown_reports_nothing() {
        // Below the minimum of 10, so it puts up the reason that set_timing has to clear.
        type_into(panel->delay_box(), "1");
        QVERIFY(panel->timing_refusal()->isVisible());

        panel->set_timing({250, 20, 60});
        panel->set_stop_after(StopAfter{StopAfter::Unit::presses, 300});
        QCOMPARE(panel->delay_box()->value(), 250);
        QCOMPARE(panel->hold_min_box()->value(), 20);
        QCOMPARE(panel->hold_max_box()->value(), 60);
        QCOMPARE(panel->limit_mode()->currentText(), QStringLiteral("Presses"));
        QCOMPARE(panel->limit_amount()->value(), 300.0);
        QVERIFY(panel->timing_refusal()->isHidden());
        // Covers the whole test: neither the refused 1 nor the two setters may report.
        QVERIFY(paces.empty());
        QVERIFY(limits.empty());
        const double mean = panel->chart()->histogram().mean_ms;
        // The band excludes the default mean near 50, so the setter must have redrawn the chart
        // too.
        QVERIFY(mean > 200 && mean < 300);
    }
};

QTEST_MAIN(SpeedPanelTest)
#include "speed_panel_test.moc"
