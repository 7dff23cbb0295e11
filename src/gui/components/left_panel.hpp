#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/components/compact_hotkeys_card.hpp"
#include "gui/components/key_config_panel.hpp"
#include "gui/components/quick_actions.hpp"
#include "gui/components/speed_panel.hpp"
#include "gui/components/titled_column.hpp"

namespace dravolin::gui {

// The left column, "KEY CONFIGURATION": the hotkeys card, the key list, the quick actions and
// the speed, stacked. It hands the controller's callbacks to the three panels and passes its calls
// through; it has no behaviour of its own.
class LeftPanel : public TitledColumn {
    Q_OBJECT

  public:
    // The controller's handlers, each optional, handed on under the same names (the hotkeys
    // card's with "hotkey_", the quick actions one as the panel's on_change, the key list's
    // capture ones without "key_"), and the key list's check of which names can be pressed.
    struct Callbacks {
        CompactHotkeysCard::SlotCallback on_hotkey_capture_start;
        CompactHotkeysCard::FlagCallback on_hotkey_enabled_change;
        KeyConfigPanel::KeysCallback on_keys_change;
        QuickActionsPanel::ChangeCallback on_quick_actions_change;
        CompactHotkeysCard::Callback on_capture_cancel;
        KeyConfigPanel::CaptureStartCallback on_key_capture_start;
        std::function<void()> on_key_capture_cancel;
        KeyConfigPanel::PressableCheck can_press;
    };

    explicit LeftPanel(QWidget* parent = nullptr, Callbacks callbacks = {});

    CompactHotkeysCard* hotkeys_card() const { return _hotkeys_card; }
    KeyConfigPanel* key_config_panel() const { return _key_config_panel; }
    QuickActionsPanel* quick_actions_panel() const { return _quick_actions_panel; }
    SpeedPanel* speed_panel() const { return _speed_panel; }
    // The column's controls in reading order, panel after panel.
    std::vector<QWidget*> focus_chain() const;

    void set_keys(const std::vector<ListedKey>& keys);
    std::vector<ListedKey> get_keys() const;
    // (space bar, left click, right click)
    void set_quick_actions(bool spacebar, bool left_click, bool right_click);
    QuickActionsPanel::States get_quick_actions() const;

  private:
    CompactHotkeysCard* _hotkeys_card;
    KeyConfigPanel* _key_config_panel;
    QuickActionsPanel* _quick_actions_panel;
    SpeedPanel* _speed_panel;
};

}  // namespace dravolin::gui
