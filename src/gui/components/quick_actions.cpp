/*
 * Builds a row of three check boxes under a section header and reports all three flags whenever
 * the user clicks one. The constructor makes every box through _add_check_box, which also wires
 * its click to on_change, and then lays them out in one row. No flag is stored beside the boxes:
 * the getters read them, and set_states writes to them without a report. The order space bar, left
 * click, right click is the same in the callback, the tuple, the row and the focus chain.
 */
#include "gui/components/quick_actions.hpp"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>

#include "gui/components/section_header.hpp"
#include "gui/support/callback.hpp"
#include "gui/support/keyboard_focus.hpp"
#include "gui/support/padding.hpp"
#include "gui/theme/style_sheets.hpp"
#include "gui/theme/theme.hpp"

namespace dravolin::gui {

namespace {

constexpr int CHECK_BOX_GAP = 20;

// An empty optional leaves the box alone, while one that holds false unticks it, so the test is on
// the optional and not on its value.
void set_if_given(QCheckBox& check_box, std::optional<bool> value) {
    if (value) check_box.setChecked(*value);
}

}  // namespace

QuickActionsPanel::QuickActionsPanel(QWidget* parent, bool spacebar_enabled,
                                     bool left_click_enabled, bool right_click_enabled,
                                     ChangeCallback on_change)
    : QFrame(parent),
      on_change(std::move(on_change)),
      _spacebar_checkbox(_add_check_box(QStringLiteral("Spacebar"),
                                        QStringLiteral("Presses the space bar in every pass."),
                                        spacebar_enabled)),
      _left_click_checkbox(_add_check_box(
          QStringLiteral("Left Click"),
          QStringLiteral("Clicks the left mouse button where the pointer is, in every pass."),
          left_click_enabled)),
      _right_click_checkbox(_add_check_box(
          QStringLiteral("Right Click"),
          QStringLiteral("Clicks the right mouse button where the pointer is, in every pass."),
          right_click_enabled)) {
    QGridLayout* grid = panel_grid_with_header(*this, QStringLiteral("QUICK ACTIONS"));

    // A frame of its own holds the row, so the boxes share one grid cell and keep their own gap.
    auto* row = new QFrame;
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(0, 0, 0, 0);
    row_layout->setSpacing(CHECK_BOX_GAP);
    for (QCheckBox* check_box : {_spacebar_checkbox, _left_click_checkbox, _right_click_checkbox})
        row_layout->addWidget(check_box);
    // Takes the spare width, so the boxes stay together on the left.
    row_layout->addStretch(1);
    add_padded(*grid, row, 1, 0, {15, 0, 15, 15});
}

QCheckBox* QuickActionsPanel::_add_check_box(const QString& text, const QString& tip,
                                             bool checked) {
    auto* check_box = new QCheckBox(text);
    style_check_box(*check_box, theme_font("size_normal"));
    describe(*check_box, text, tip);
    check_box->setChecked(checked);
    // `clicked` comes from the user only, after the flag has flipped; setChecked sends none.
    connect(check_box, &QCheckBox::clicked, this, [this] {
        // on_change is read through `this` at click time, so a callback assigned later is the one
        // called. All three boxes exist by then, although this method runs while the members are
        // still being initialised.
        notify(on_change, is_spacebar_enabled(), is_left_click_enabled(), is_right_click_enabled());
    });
    return check_box;
}

void QuickActionsPanel::set_states(std::optional<bool> spacebar, std::optional<bool> left_click,
                                   std::optional<bool> right_click) {
    set_if_given(*_spacebar_checkbox, spacebar);
    set_if_given(*_left_click_checkbox, left_click);
    set_if_given(*_right_click_checkbox, right_click);
}

QuickActionsPanel::States QuickActionsPanel::get_states() const {
    return {is_spacebar_enabled(), is_left_click_enabled(), is_right_click_enabled()};
}

std::vector<QWidget*> QuickActionsPanel::focus_chain() const {
    return {_spacebar_checkbox, _left_click_checkbox, _right_click_checkbox};
}

bool QuickActionsPanel::is_spacebar_enabled() const {
    return _spacebar_checkbox->isChecked();
}

bool QuickActionsPanel::is_left_click_enabled() const {
    return _left_click_checkbox->isChecked();
}

bool QuickActionsPanel::is_right_click_enabled() const {
    return _right_click_checkbox->isChecked();
}

}  // namespace dravolin::gui
