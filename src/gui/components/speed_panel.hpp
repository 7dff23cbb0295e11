#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QFrame>

#include "core/engine/run_timing.hpp"

class QComboBox;
class QGridLayout;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace dravolin::gui {

class DelayChart;

// "SPEED": the profile's pace (the mean delay between presses, the shortest and longest hold,
// in ms), the spread of delays that pace gives, and an optional run limit in minutes or
// presses. Folded by default to one line that sums them up; its button unfolds the controls. A
// value the engine cannot honour is refused with its reason beside the control and
// not reported: the last good one stays in force. Typing reports on Return or on leaving the
// field, a step of the arrow keys at once.
class SpeedPanel : public QFrame {
    Q_OBJECT

  public:
    struct Callbacks {
        std::function<void(const RunTiming&)> on_timing_change;
        std::function<void(const std::optional<StopAfter>&)> on_stop_after_change;
    };

    explicit SpeedPanel(QWidget* parent = nullptr, Callbacks callbacks = {});

    // Told of every good value the player gives.
    Callbacks callbacks;

    // A profile's values, shown without a report; a refusal shown before goes.
    void set_timing(const RunTiming& timing);
    void set_stop_after(const std::optional<StopAfter>& stop_after);
    // The last good pace.
    const RunTiming& timing() const { return _timing; }

    std::vector<QWidget*> focus_chain() const;
    void set_expanded(bool expanded);
    bool is_expanded() const;

    // Folds and unfolds the controls; its text sums up the values.
    QPushButton* fold_button() const { return _fold_button; }

    QSpinBox* delay_box() const { return _delay_box; }
    QSpinBox* hold_min_box() const { return _hold_min_box; }
    QSpinBox* hold_max_box() const { return _hold_max_box; }
    QLabel* timing_refusal() const { return _timing_refusal; }
    DelayChart* chart() const { return _chart; }
    QComboBox* limit_mode() const { return _limit_mode; }
    QDoubleSpinBox* limit_amount() const { return _limit_amount; }
    QLabel* limit_refusal() const { return _limit_refusal; }

  private:
    void _show_summary();
    void _build_pace(QGridLayout& grid);
    void _build_limit(QGridLayout& grid);
    void _on_pace_edited();
    void _on_limit_edited();
    // The limit's amount field for the mode shown: whole presses or minutes with a tenth.
    void _show_limit_unit();
    std::optional<StopAfter> _shown_limit() const;

    RunTiming _timing;
    QPushButton* _fold_button;
    QWidget* _body;
    QSpinBox* _delay_box;
    QSpinBox* _hold_min_box;
    QSpinBox* _hold_max_box;
    QLabel* _timing_refusal;
    DelayChart* _chart;
    QComboBox* _limit_mode;
    QDoubleSpinBox* _limit_amount;
    QLabel* _limit_refusal;
};

}  // namespace dravolin::gui
