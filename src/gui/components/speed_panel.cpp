/*
 * Shows and edits two independent settings, the pace and the run limit, and reports good values
 * through `callbacks`. An edit runs through _on_pace_edited or _on_limit_edited, which read the
 * fields, ask the value for its refusal, show or clear the reason, and only then refresh the
 * summary and notify. Values from outside come through set_timing and set_stop_after, which block
 * the fields' signals so that nothing is reported back. The good pace is kept in _timing, while
 * the limit lives only in its two controls.
 */
#include "gui/components/speed_panel.hpp"

#include <cmath>
#include <utility>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "gui/components/delay_chart.hpp"
#include "gui/components/section_header.hpp"
#include "gui/support/callback.hpp"
#include "gui/support/keyboard_focus.hpp"
#include "gui/support/padding.hpp"
#include "gui/theme/style_sheets.hpp"
#include "gui/theme/theme.hpp"

namespace dravolin::gui {

namespace {

constexpr int FIELD_HEIGHT = 28;
// Room to type a value past the limits, so that it can be refused with its reason.
constexpr int MAX_TYPED_MS = 9999999;
constexpr double MAX_TYPED_AMOUNT = 9999999999.0;
// One decimal makes 0.1 minute, or six seconds, the finest amount.
constexpr int MINUTES_DECIMALS = 1;
// The amounts a limit starts from when its mode is picked.
constexpr double FIRST_MINUTES = 30.0;
constexpr double FIRST_PRESSES = 1000.0;

// The values are the indexes of the entries in _limit_mode, so the order here and in addItems must
// change together.
enum LimitMode { NO_LIMIT = 0, MINUTES = 1, PRESSES = 2 };

QLabel* field_label(const QString& text) {
    auto* label = new QLabel(text);
    style_label(*label, "text_muted", theme_font("size_small"));
    return label;
}

QLabel* refusal_label() {
    auto* label = new QLabel;
    label->setWordWrap(true);
    style_label(*label, "status_paused", theme_font("size_small"));
    label->hide();
    return label;
}

// Without a reason the label is emptied and hidden, which also takes away the reason of an earlier
// entry.
void show_refusal(QLabel& label, const std::optional<std::string>& reason) {
    label.setText(reason ? to_qstring(*reason) : QString());
    label.setVisible(reason.has_value());
}

void style_number_field(QAbstractSpinBox& field, const QString& name, const QString& tip) {
    field.setFont(make_font(theme_font("size_small")));
    field.setFixedHeight(FIELD_HEIGHT);
    field.setButtonSymbols(QAbstractSpinBox::NoButtons);
    // A value counts once typed out: Return, leaving the field or an arrow key's step.
    field.setKeyboardTracking(false);
    field.setAlignment(Qt::AlignRight);
    describe(field, name, tip);
}

QSpinBox* ms_field(const QString& name, const QString& tip) {
    auto* field = new QSpinBox;
    field->setRange(0, MAX_TYPED_MS);
    field->setSuffix(QStringLiteral(" ms"));
    style_number_field(*field, name, tip);
    return field;
}

}  // namespace

SpeedPanel::SpeedPanel(QWidget* parent, Callbacks callbacks)
    : QFrame(parent),
      callbacks(std::move(callbacks)),
      _fold_button(new QPushButton),
      _body(new QWidget),
      _delay_box(ms_field(QStringLiteral("Mean delay"),
                          QStringLiteral("The mean wait after each press, in ms (%1 to %2).")
                              .arg(RunTiming::MIN_DELAY_MS)
                              .arg(RunTiming::MAX_DELAY_MS))),
      _hold_min_box(ms_field(QStringLiteral("Shortest hold"),
                             QStringLiteral("The shortest time a key is held down, in ms."))),
      _hold_max_box(ms_field(QStringLiteral("Longest hold"),
                             QStringLiteral("The longest time a key is held down, in ms."))),
      _timing_refusal(refusal_label()),
      _chart(new DelayChart),
      _limit_mode(new QComboBox),
      _limit_amount(new QDoubleSpinBox),
      _limit_refusal(refusal_label()) {
    QGridLayout* panel_grid = panel_grid_with_header(*this, QStringLiteral("SPEED"));
    style_button(*_fold_button, "fold", theme_font("size_small"));
    _fold_button->setFixedHeight(FIELD_HEIGHT);
    add_padded(*panel_grid, _fold_button, 0, 1, {0, 11, 15, 6}, Qt::AlignRight);
    connect(_fold_button, &QPushButton::clicked, this, [this] { set_expanded(!is_expanded()); });
    auto* grid = new QGridLayout(_body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    panel_grid->addWidget(_body, 1, 0, 1, 2);
    _build_pace(*grid);
    _build_limit(*grid);
    // The values go in only after both build steps: set_stop_after picks a mode by its index,
    // which needs the entries that _build_limit adds.
    set_timing(RunTiming{});
    set_stop_after(std::nullopt);
    set_expanded(false);
}

bool SpeedPanel::is_expanded() const {
    // isHidden() tells of this widget's own flag. isVisible() would also be false while the window
    // itself is not shown, as during construction, and the panel would then count as folded.
    return !_body->isHidden();
}

void SpeedPanel::set_expanded(bool expanded) {
    _body->setVisible(expanded);
    _show_summary();
}

// "50 ms · hold 10–40 ms · no limit ▾": what is in force, and which way the button folds.
void SpeedPanel::_show_summary() {
    // The pace is taken from _timing, the limit straight from its controls. A whole amount prints
    // without decimals: 30.0 minutes gives "30 min".
    const std::optional<StopAfter> limit = _shown_limit();
    QString text = QStringLiteral("%1 ms \u00b7 hold %2\u2013%3 ms \u00b7 ")
                       .arg(_timing.delay_ms)
                       .arg(_timing.hold_min_ms)
                       .arg(_timing.hold_max_ms);
    if (!limit || limit->refusal()) {
        text += QStringLiteral("no limit");
    } else {
        text += QStringLiteral("%1 %2")
                    .arg(limit->amount)
                    .arg(limit->unit == StopAfter::Unit::minutes ? QStringLiteral("min")
                                                                 : QStringLiteral("presses"));
    }
    _fold_button->setText(
        text + (is_expanded() ? QStringLiteral("  \u25b4") : QStringLiteral("  \u25be")));
    describe(*_fold_button, QStringLiteral("Speed settings"),
             is_expanded() ? QStringLiteral("Hides the speed settings.")
                           : QStringLiteral("Shows the pace, the hold range and the run limit."));
}

// Mean delay on its own row, the hold range below it, then the chart of what they give.
void SpeedPanel::_build_pace(QGridLayout& grid) {
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(6);
    fields->setVerticalSpacing(6);
    fields->addWidget(field_label(QStringLiteral("Mean delay")), 0, 0);
    fields->addWidget(_delay_box, 0, 1);
    fields->addWidget(field_label(QStringLiteral("Hold")), 1, 0);
    fields->addWidget(_hold_min_box, 1, 1);
    fields->addWidget(field_label(QStringLiteral("to")), 1, 2);
    fields->addWidget(_hold_max_box, 1, 3);
    fields->setColumnStretch(4, 1);
    auto* holder = new QWidget;
    holder->setLayout(fields);
    fields->setContentsMargins(0, 0, 0, 0);
    add_padded(grid, holder, 1, 0, {15, 4, 15, 5});
    add_padded(grid, _timing_refusal, 2, 0, {15, 0, 15, 5});
    add_padded(grid, _chart, 3, 0, {15, 0, 15, 10});
    // The three fields share one handler, because a change to one is judged together with the
    // other two.
    for (QSpinBox* field : {_delay_box, _hold_min_box, _hold_max_box}) {
        connect(field, &QSpinBox::valueChanged, this, [this] { _on_pace_edited(); });
    }
}

void SpeedPanel::_build_limit(QGridLayout& grid) {
    _limit_mode->addItems(
        {QStringLiteral("No limit"), QStringLiteral("Minutes"), QStringLiteral("Presses")});
    style_dropdown(*_limit_mode, theme_font("size_small"));
    _limit_mode->setFixedHeight(FIELD_HEIGHT);
    // The longest choice whole, with the arrow's square beside it.
    _limit_mode->setMinimumWidth(
        QFontMetrics(_limit_mode->font()).horizontalAdvance(QStringLiteral("No limit")) +
        2 * FIELD_HEIGHT);
    describe(*_limit_mode, QStringLiteral("Run limit"),
             QStringLiteral("Ends a run by itself after so many minutes or presses."));
    _limit_amount->setRange(0.0, MAX_TYPED_AMOUNT);
    style_number_field(*_limit_amount, QStringLiteral("Run limit amount"),
                       QStringLiteral("How many minutes or presses a run lasts."));

    auto* row = new QGridLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setHorizontalSpacing(6);
    row->addWidget(field_label(QStringLiteral("Stop after")), 0, 0);
    row->addWidget(_limit_mode, 0, 1);
    row->addWidget(_limit_amount, 0, 2);
    row->setColumnStretch(2, 1);
    auto* holder = new QWidget;
    holder->setLayout(row);
    add_padded(grid, holder, 4, 0, {15, 0, 15, 5});
    add_padded(grid, _limit_refusal, 5, 0, {15, 0, 15, 5});
    grid.setRowMinimumHeight(6, 10);

    // activated comes from the user's choice only, and also when the entry already shown is chosen
    // again; setCurrentIndex does not raise it. Each choice puts in a starting amount, so a typed
    // 45 minutes goes back to 30 when Minutes is picked once more.
    connect(_limit_mode, &QComboBox::activated, this, [this] {
        // Mutes the amount while its decimals and value change, so that the choice is reported
        // once, by the call at the end, and not with an amount left from the mode before.
        const QSignalBlocker quiet(_limit_amount);
        _show_limit_unit();
        _limit_amount->setValue(_limit_mode->currentIndex() == PRESSES ? FIRST_PRESSES
                                                                       : FIRST_MINUTES);
        _on_limit_edited();
    });
    connect(_limit_amount, &QDoubleSpinBox::valueChanged, this, [this] { _on_limit_edited(); });
}

// Qt's Tab skips hidden and disabled widgets, so the list can name the folded fields and a
// disabled amount as well.
std::vector<QWidget*> SpeedPanel::focus_chain() const {
    return {_fold_button, _delay_box, _hold_min_box, _hold_max_box, _limit_mode, _limit_amount};
}

// ---- the pace ----

void SpeedPanel::set_timing(const RunTiming& timing) {
    _timing = timing;
    for (auto [field, ms] :
         {std::pair{_delay_box, timing.delay_ms}, std::pair{_hold_min_box, timing.hold_min_ms},
          std::pair{_hold_max_box, timing.hold_max_ms}}) {
        // Without the block the first setValue would run _on_pace_edited on a mixture. Going from
        // 50/10/40 to 80/20/60, it would read 80/10/40, find it unlike _timing and, unless it were
        // refused, store and report it.
        const QSignalBlocker quiet(field);
        // The fields hold whole milliseconds while _timing keeps the value as given: 50.6 shows as
        // 51.
        field->setValue(static_cast<int>(std::lround(ms)));
    }
    show_refusal(*_timing_refusal, std::nullopt);
    _chart->show_timing(_timing);
    _show_summary();
}

void SpeedPanel::_on_pace_edited() {
    const RunTiming typed{static_cast<double>(_delay_box->value()),
                          static_cast<double>(_hold_min_box->value()),
                          static_cast<double>(_hold_max_box->value())};
    const std::optional<std::string> refusal = typed.refusal();
    show_refusal(*_timing_refusal, refusal);
    // A return to the pace in force ends here too, after the reason has been cleared. With a delay
    // of 50 in force, a refused entry shows its reason and leaves _timing at 50; typing 50 again
    // removes the reason and reports nothing.
    if (refusal || typed == _timing) return;
    _timing = typed;
    _chart->show_timing(_timing);
    _show_summary();
    notify(callbacks.on_timing_change, _timing);
}

// ---- the run limit ----

void SpeedPanel::set_stop_after(const std::optional<StopAfter>& stop_after) {
    // Both blocks last to the end of the method, as setDecimals and setValue can each change the
    // amount and would otherwise call _on_limit_edited.
    const QSignalBlocker quiet_mode(_limit_mode);
    const QSignalBlocker quiet_amount(_limit_amount);
    if (!stop_after) {
        _limit_mode->setCurrentIndex(NO_LIMIT);
    } else {
        _limit_mode->setCurrentIndex(stop_after->unit == StopAfter::Unit::presses ? PRESSES
                                                                                  : MINUTES);
    }
    // Must come before setValue, which rounds to the decimals then in force: 2.5 minutes would
    // lose its half in a field still set to whole presses.
    _show_limit_unit();
    if (stop_after) _limit_amount->setValue(stop_after->amount);
    show_refusal(*_limit_refusal, std::nullopt);
    _show_summary();
}

void SpeedPanel::_show_limit_unit() {
    const int mode = _limit_mode->currentIndex();
    _limit_amount->setEnabled(mode != NO_LIMIT);
    _limit_amount->setDecimals(mode == MINUTES ? MINUTES_DECIMALS : 0);
    _limit_amount->setSuffix(mode == MINUTES   ? QStringLiteral(" min")
                             : mode == PRESSES ? QStringLiteral(" presses")
                                               : QString());
    // Blanks only the text of the disabled field; _shown_limit does not read the amount in this
    // mode.
    if (mode == NO_LIMIT) _limit_amount->clear();
}

std::optional<StopAfter> SpeedPanel::_shown_limit() const {
    switch (_limit_mode->currentIndex()) {
        case MINUTES:
            return StopAfter{StopAfter::Unit::minutes, _limit_amount->value()};
        case PRESSES:
            return StopAfter{StopAfter::Unit::presses, _limit_amount->value()};
        // Covers "No limit" and also the index -1 of a box without a choice.
        default:
            return std::nullopt;
    }
}

void SpeedPanel::_on_limit_edited() {
    const std::optional<StopAfter> limit = _shown_limit();
    const std::optional<std::string> refusal = limit ? limit->refusal() : std::nullopt;
    show_refusal(*_limit_refusal, refusal);
    // Leaves before the report, so the listener keeps the limit it was last told of.
    if (refusal) return;
    _show_summary();
    // With "No limit" chosen an empty optional is sent, which is how the listener learns that the
    // limit is gone. Unlike the pace, the value is not compared with an earlier one first.
    notify(callbacks.on_stop_after_change, limit);
}

}  // namespace dravolin::gui
