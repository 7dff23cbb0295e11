#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QFrame>
#include <QRect>
#include <QString>

#include "core/input/hotkey_slot.hpp"
#include "core/input/key_capture.hpp"

class QCheckBox;
class QLabel;
class QPushButton;

namespace dravolin::gui {

// "HOTKEYS": the four hotkey slots in one row (Toggle, Hold, Focus, R-Hold), each a caption and
// a key button that shows the slot's key and starts its capture when clicked; the three hold
// slots also have a check box that switches them on or off. A line under them says how to give
// up a capture while it waits, and otherwise shows the last message about the bindings. The
// card only shows and reports: the hotkey logic lives in the hotkey manager.
class CompactHotkeysCard : public QFrame {
    Q_OBJECT

  public:
    static constexpr std::string_view EMPTY_KEY = "\u2014";  // —
    static constexpr std::string_view CAPTURING_TEXT = "...";
    // Under the slots while one waits, after its caption.
    static constexpr std::string_view WAITING_TEXT = "press a key or button, Esc to cancel";

    using Callback = std::function<void()>;
    using SlotCallback = std::function<void(HotkeySlot)>;
    using FlagCallback = std::function<void(HotkeySlot, bool)>;

    // Each may be empty; an empty one is skipped.
    struct Callbacks {
        // A click on a slot's key button: its capture starts waiting.
        SlotCallback on_capture_start;
        // A click on a hold slot's check box, with its new state.
        FlagCallback on_enabled_change;
        // A second click on the slot whose capture waits: the capture is abandoned.
        Callback on_capture_cancel;
    };

    explicit CompactHotkeysCard(QWidget* parent = nullptr, Callbacks callbacks = {});

    // An empty or absent name shows EMPTY_KEY; a capture waiting there ends.
    void set_key(HotkeySlot slot, const std::optional<std::string>& name);
    // The key of a profile shown: a capture waiting there goes on (the manager still waits for
    // its press, and a second click still abandons it), and the name shows once it is given up.
    void set_profile_key(HotkeySlot slot, const std::optional<std::string>& name);
    // The name the slot shows: CAPTURING_TEXT while its capture waits, nothing for EMPTY_KEY.
    std::optional<std::string> shown_key(HotkeySlot slot) const;
    // The hold slots' check boxes (the toggle has none: always false, and set does nothing).
    // Setting reports nothing.
    bool is_enabled(HotkeySlot slot) const;
    void set_enabled(HotkeySlot slot, bool value);

    // If the slot's capture waits, it shows EMPTY_KEY.
    void cancel_capture(HotkeySlot slot);
    // If the slot's capture waits, it shows the name it showed before.
    void give_up_capture(HotkeySlot slot);

    // A message about the bindings (a key refused, a profile's shared key), under the slots
    // whenever no capture waits; empty removes it. A capture started from the card removes it.
    void set_message(const std::string& text);
    std::string message() const;
    // The line under the slots as shown: the waiting capture's help or the message.
    QLabel* message_label() const { return _message_label; }

    // The four key buttons' places on the screen, in the listeners' (device) pixels: a press
    // there starts or cancels a capture and must not be captured itself.
    std::vector<ScreenArea> key_button_screen_areas() const;

    // The slot's widgets by slot name; nullptr for another name (and for the toggle's check
    // box, which does not exist).
    QPushButton* key_button(std::string_view type) const;
    QCheckBox* enabled_check_box(std::string_view type) const;
    // The controls in reading order, slot by slot: its key button, then its check box.
    std::vector<QWidget*> focus_chain() const;

  protected:
    // Fits a key button's name anew when the button's width changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Slot {
        HotkeySlot id;
        QString caption;
        QString hint;  // what the slot's key does, one sentence
        QPushButton* button = nullptr;
        QCheckBox* check_box = nullptr;  // hold slots only
    };

    QWidget* _build_slot(Slot& slot);
    void _on_key_button_click(Slot& slot);
    // The waiting capture's slot, if any, shows the name it showed before.
    void _end_wait();
    // The line under the slots: the waiting slot's help, else the message, else hidden.
    void _show_message_line();
    const Slot* _slot(std::string_view type) const;
    Slot& _slot(HotkeySlot slot) { return _slots[index_of(slot)]; }
    const Slot& _slot(HotkeySlot slot) const { return _slots[index_of(slot)]; }

    std::array<Slot, HOTKEY_SLOTS.size()> _slots;
    Callbacks _callbacks;
    // The slot whose capture waits, and the name it showed when the capture began.
    std::optional<HotkeySlot> _waiting;
    QString _before_capture;
    QString _message;
    QLabel* _message_label = nullptr;
    QWidget* _message_row = nullptr;  // the label with its padding
};

}  // namespace dravolin::gui
