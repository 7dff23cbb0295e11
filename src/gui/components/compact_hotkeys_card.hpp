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
#include <nlohmann/json.hpp>

class QCheckBox;
class QPushButton;

namespace dravolin::gui {

// "HOTKEYS": the four hotkey slots in one row (Toggle, Hold, Focus, R-Hold), each a caption and
// a key button that shows the slot's key and starts its capture when clicked; the three hold
// slots also have a check box that switches them on or off. The card only shows and reports:
// the key names live in the buttons' texts, the hotkey logic in the hotkey manager.
class CompactHotkeysCard : public QFrame {
    Q_OBJECT

  public:
    static constexpr std::string_view EMPTY_KEY = "\u2014";  // —
    static constexpr std::string_view CAPTURING_TEXT = "...";

    using Callback = std::function<void()>;
    using FlagCallback = std::function<void(bool)>;

    // Each may be empty; an empty one is skipped.
    struct Callbacks {
        Callback on_toggle_capture_start;
        Callback on_hold_capture_start;
        Callback on_focus_capture_start;
        Callback on_rclick_capture_start;
        FlagCallback on_hold_enabled_change;
        FlagCallback on_focus_enabled_change;
        FlagCallback on_rclick_enabled_change;
        // A second click on the slot whose capture waits: the capture is abandoned.
        Callback on_capture_cancel;
    };

    explicit CompactHotkeysCard(QWidget* parent = nullptr, Callbacks callbacks = {});

    // An empty or absent name shows EMPTY_KEY.
    void set_toggle_key(const std::optional<std::string>& name);
    void set_hold_key(const std::optional<std::string>& name);
    void set_focus_key(const std::optional<std::string>& name);
    void set_rclick_key(const std::optional<std::string>& name);

    bool get_hold_enabled() const;
    bool get_focus_enabled() const;
    bool get_rclick_enabled() const;
    // Report nothing.
    void set_hold_enabled(bool value);
    void set_focus_enabled(bool value);
    void set_rclick_enabled(bool value);

    // Reads, for each type name present, "key" (a name, or an object with "name") and, for the
    // hold slots, "enabled" (false when missing). Slots whose name is missing keep their state.
    void set_config(const nlohmann::ordered_json& config);
    // {"toggle": {"key"}, "hold"/"focus_hold"/"right_click_hold": {"key", "enabled"}}, slot
    // order; "key" is the button's text, or null while it shows EMPTY_KEY.
    nlohmann::ordered_json get_config() const;

    // If the slot of that type name shows CAPTURING_TEXT, it shows EMPTY_KEY again.
    void cancel_capture(const std::string& type);

    // The four key buttons' places on the screen, in the listeners' (device) pixels: a press
    // there starts or cancels a capture and must not be captured itself.
    std::vector<QRect> key_button_screen_areas() const;

    // The slot's widgets by type name; nullptr for another name (and for the toggle's check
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
        std::string_view type;
        QString caption;
        QString hint;  // what the slot's key does, one sentence
        Callback capture_start;
        FlagCallback enabled_change;  // hold slots only
        bool has_check_box = false;
        QPushButton* button = nullptr;
        QCheckBox* check_box = nullptr;
        QString before_capture = {};  // the name shown when its capture began
    };

    QWidget* _build_slot(Slot& slot);
    void _on_key_button_click(Slot& slot);
    // A slot whose capture waits shows the name it showed before; true when it waited.
    static bool _end_wait(const Slot& slot);
    const Slot* _slot(std::string_view type) const;
    static void _show_key(const Slot& slot, const std::optional<std::string>& name);

    std::array<Slot, 4> _slots;
    Callback _on_capture_cancel;
};

}  // namespace dravolin::gui
