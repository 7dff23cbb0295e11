/*
 * Builds the left column from four panels and moves each of the caller's callbacks into the panel
 * that raises it. Keys and quick actions are read from and written to the panels directly, so the
 * column holds no copy that could fall out of step.
 */
#include "gui/components/left_panel.hpp"

#include <utility>

#include "gui/support/keyboard_focus.hpp"

namespace dravolin::gui {

LeftPanel::LeftPanel(QWidget* parent, Callbacks callbacks)
    : TitledColumn(QStringLiteral("KEY CONFIGURATION"), parent) {
    _hotkeys_card = new CompactHotkeysCard(
        content(), CompactHotkeysCard::Callbacks{
                       .on_capture_start = std::move(callbacks.on_hotkey_capture_start),
                       .on_enabled_change = std::move(callbacks.on_hotkey_enabled_change),
                       .on_capture_cancel = std::move(callbacks.on_capture_cancel),
                   });
    // The key list has its own capture callbacks, apart from the hotkeys card's; swapping the two
    // cancel handlers would still compile.
    _key_config_panel = new KeyConfigPanel(content(), {}, std::move(callbacks.on_keys_change));
    _key_config_panel->on_capture_start = std::move(callbacks.on_key_capture_start);
    _key_config_panel->on_capture_cancel = std::move(callbacks.on_key_capture_cancel);
    _key_config_panel->set_can_press(std::move(callbacks.can_press));
    _quick_actions_panel = new QuickActionsPanel(content(), false, false, false,
                                                 std::move(callbacks.on_quick_actions_change));
    add_row(_hotkeys_card, {5, 5, 5, 10});
    add_row(_key_config_panel, {5, 5, 5, 5});
    // Folded, under the quick actions: the left column has room for its line at every size.
    _speed_panel = new SpeedPanel(content());
    add_row(_quick_actions_panel, {5, 5, 5, 5});
    add_row(_speed_panel, {5, 5, 5, 10});
    // Has to come last: focus_chain dereferences all four panel pointers, which have no value
    // until assigned above.
    chain_tab_order(focus_chain());
}

// Follows the order in which the rows are added, so a panel moved there has to move here too.
std::vector<QWidget*> LeftPanel::focus_chain() const {
    return joined({_hotkeys_card->focus_chain(), _key_config_panel->focus_chain(),
                   _quick_actions_panel->focus_chain(), _speed_panel->focus_chain()});
}

void LeftPanel::set_keys(const std::vector<ListedKey>& keys) {
    _key_config_panel->set_keys(keys);
}

std::vector<ListedKey> LeftPanel::get_keys() const {
    return _key_config_panel->get_keys();
}

// Three flags of one type: a swapped pair compiles unnoticed, so keep the order.
void LeftPanel::set_quick_actions(bool spacebar, bool left_click, bool right_click) {
    _quick_actions_panel->set_states(spacebar, left_click, right_click);
}

QuickActionsPanel::States LeftPanel::get_quick_actions() const {
    return _quick_actions_panel->get_states();
}

}  // namespace dravolin::gui
