#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFrame>
#include <QRect>

#include "core/input/key_capture.hpp"
#include "core/platform/listeners.hpp"

class QLineEdit;
class QPushButton;

namespace dravolin::gui {

class FlowLayout;

// "KEYS TO SPAM": the list of key names that the engine presses, shown as tags in list order.
// Names are added by typing or by capture, a key or mouse button pressed anywhere on the desktop,
// and removed by the "×" on their tag. Capture uses a keyboard and a mouse listener of the
// panel's own, which exist only while it captures; their threads only offer their presses to the
// capture and post the one it takes to the GUI thread, which owns the list and every widget.
class KeyConfigPanel : public QFrame {
    Q_OBJECT

  public:
    using KeysCallback = std::function<void(std::vector<std::string>)>;
    // With the capture button's place on the screen in the listeners' pixels (nothing while it
    // is hidden): a left press there clicks the button and is no capture.
    using CaptureStartCallback = std::function<void(std::optional<QRect>)>;
    // Whether the program can press a listed name.
    using PressableCheck = std::function<bool(const std::string&)>;

    // listeners: the factory of the capture listeners; empty for the platform's own.
    explicit KeyConfigPanel(QWidget* parent = nullptr, std::vector<std::string> keys = {},
                            KeysCallback on_keys_change = {}, ListenerFactory listeners = {});
    // Ends a capture first, so that the listeners never outlive the panel.
    ~KeyConfigPanel() override;
    KeyConfigPanel(const KeyConfigPanel&) = delete;
    KeyConfigPanel& operator=(const KeyConfigPanel&) = delete;

    // Takes the list as it is (upper case and repeated names too); reports nothing.
    void set_keys(const std::vector<std::string>& keys);
    std::vector<std::string> get_keys() const { return _keys; }
    // Empties the list and reports it.
    void clear_keys();
    // The tags of names the check rejects are marked and say why; without a check (the
    // default) every name counts as pressable. Marks the tags shown now too.
    void set_can_press(PressableCheck check);

    bool is_capturing() const { return _capturing; }
    // The tags in list order: the i-th shows the i-th name.
    std::vector<QFrame*> tags() const;
    // The controls in reading order: the entry, "+", the capture button, each tag's "×".
    std::vector<QWidget*> focus_chain() const;

    KeysCallback on_keys_change;
    // Told when a capture starts waiting, and when it ends without taking a press (the button
    // clicked again, a listener that cannot start); not when a press ends it or the panel goes.
    CaptureStartCallback on_capture_start;
    std::function<void()> on_capture_cancel;

    QLineEdit* key_entry() const { return _key_entry; }
    QPushButton* add_button() const { return _add_button; }
    QPushButton* capture_button() const { return _capture_button; }
    QFrame* keys_frame() const { return _keys_frame; }

  private:
    void _build();
    QWidget* _build_input_row();
    void _populate_keys();
    void _add_key_widget(const std::string& name);
    void _add_key();
    void _remove_key(QFrame* tag);
    void _notify_change();
    void _append(const std::string& name);

    void _toggle_capture();
    void _start_capture();
    void _cancel_capture();
    void _stop_capture();
    void _show_capture_state();
    bool _start_listeners(std::uint64_t capture);
    // Listener threads: offer the press to the capture, and post the one it takes.
    void _offer(std::uint64_t capture, const ListenerPress& press);
    // GUI thread: the press a capture took ends it and adds its name when new.
    void _add_captured_key(std::uint64_t capture, const std::string& name);

    std::vector<std::string> _keys;
    PressableCheck _can_press;
    bool _capturing = false;
    KeyCapture _key_capture;
    // Tells apart the captures: what a listener posts for an earlier capture is dropped.
    std::uint64_t _capture_id = 0;
    ListenerFactory _listener_factory;
    std::unique_ptr<KeyboardListener> _keyboard_listener;
    std::unique_ptr<MouseListener> _mouse_listener;

    QLineEdit* _key_entry = nullptr;
    QPushButton* _add_button = nullptr;
    QPushButton* _capture_button = nullptr;
    QFrame* _keys_frame = nullptr;
    FlowLayout* _tags_layout = nullptr;
};

}  // namespace dravolin::gui
