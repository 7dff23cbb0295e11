#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFrame>
#include <QRect>

#include "core/input/hotkey_capture_manager.hpp"
#include "core/keys/key.hpp"
#include "core/keys/listed_key.hpp"

class QLabel;
class QLineEdit;
class QPushButton;

namespace dravolin::gui {

class FlowLayout;
class GuiPoster;
class KeyTag;
class KeyTagEditor;

// "KEYS TO SPAM": the list of keys that the engine presses, shown as tags in list order, each
// with the name it was written as.
// Names are added by typing or by capture, a key or mouse button pressed anywhere on the desktop,
// and removed by the "×" on their tag. A tag's editor (a click on it, or Return with the tag
// focused) gives the key an interval or holds it for the whole run. The panel listens to nothing
// itself: it asks for a capture through on_capture_start, and the listener thread that takes the
// press hands the key to the handler it was given, which only posts it to the GUI thread, the owner
// of the list and every widget.
class KeyConfigPanel : public QFrame {
    Q_OBJECT

  public:
    using KeysCallback = std::function<void(std::vector<ListedKey>)>;
    // Called on a listener thread with the key that the capture took, or with nothing when it
    // was given up (Escape, a click away); safe to call after the panel has gone (it then does
    // nothing).
    using CaptureTaken = std::function<void(const std::optional<Key>&)>;
    // With the capture button's place on the screen in the listeners' pixels (nothing while it
    // is hidden): a left press there clicks the button and is no capture. Returns whether the
    // capture waits; false (nothing listens) ends it at once.
    using CaptureStartCallback = std::function<bool(std::optional<QRect>, CaptureTaken)>;
    // Whether the program can press a listed key.
    using PressableCheck = std::function<bool(const ListedKey&)>;

    explicit KeyConfigPanel(QWidget* parent = nullptr, std::vector<ListedKey> keys = {},
                            KeysCallback on_keys_change = {});
    // Ends a waiting capture first (telling on_capture_cancel), so that no capture waits for a
    // panel that has gone.
    ~KeyConfigPanel() override;
    KeyConfigPanel(const KeyConfigPanel&) = delete;
    KeyConfigPanel& operator=(const KeyConfigPanel&) = delete;

    // Takes the list as it is (upper case and repeated names too); reports nothing. A list
    // longer than PRESSED_KEYS_LIMIT shows tags for its first keys only, with a note above them,
    // and keeps the rest: get_keys returns them all, and a removal moves the next one up.
    void set_keys(const std::vector<ListedKey>& keys);
    std::vector<ListedKey> get_keys() const { return _keys; }
    // Empties the list and reports it.
    void clear_keys();
    // The tags of names the check rejects are marked and say why; without a check (the
    // default) every name counts as pressable. Marks the tags shown now too.
    void set_can_press(PressableCheck check);

    bool is_capturing() const { return _capturing; }
    // The tags in list order: the i-th shows the i-th name.
    std::vector<QFrame*> tags() const;
    // The controls in reading order: the entry, "+", the capture button, each tag and its "×".
    std::vector<QWidget*> focus_chain() const;

    KeysCallback on_keys_change;
    // Asked when a capture starts, and told when it ends without taking a press (the button
    // clicked again, no listener, the panel going); not when a press ends it. Without
    // on_capture_start a capture waits until the button is clicked again.
    CaptureStartCallback on_capture_start;
    std::function<void()> on_capture_cancel;

    QLineEdit* key_entry() const { return _key_entry; }
    QPushButton* add_button() const { return _add_button; }
    QPushButton* capture_button() const { return _capture_button; }
    QFrame* keys_frame() const { return _keys_frame; }
    // Above the tags while the list is at its limit; hidden otherwise.
    QLabel* limit_note() const { return _limit_note; }
    // The tags' one editor, made when a tag first opens it.
    KeyTagEditor* tag_editor() const { return _tag_editor; }

  private:
    void _build();
    QWidget* _build_input_row();
    void _populate_keys();
    // Builds the key's tag at the end of the row.
    KeyTag* _add_key_widget(const ListedKey& listed);
    void _append_key_widget(const ListedKey& listed);
    // Says, while the list is at its limit, that adding waits for a removal and what is cut.
    void _show_limit_note();
    void _add_key();
    void _remove_key(QFrame* tag);
    void _edit_key(KeyTag* tag);
    // The marks chosen in the editor, for the key whose tag it is, when it is still listed.
    void _set_marks(KeyTag* tag, std::optional<double> interval, bool held);
    void _notify_change();
    // Appends the key unless its name is listed already; whether it did.
    bool _append_new(ListedKey listed);

    void _toggle_capture();
    void _start_capture();
    void _cancel_capture();
    void _stop_capture();
    void _show_capture_state();
    // GUI thread: the press a capture took ends it and adds its name when new; nothing (given
    // up) only ends it.
    void _add_captured_key(std::uint64_t capture, const std::optional<Key>& key);

    std::vector<ListedKey> _keys;
    PressableCheck _can_press;
    bool _capturing = false;
    // Tells apart the captures: what a listener posts for an earlier capture is dropped.
    std::uint64_t _capture_id = 0;
    // Detached when the panel goes: a listener thread then posts nothing.
    std::shared_ptr<GuiPoster> _poster;

    QLineEdit* _key_entry = nullptr;
    QPushButton* _add_button = nullptr;
    QPushButton* _capture_button = nullptr;
    QFrame* _keys_frame = nullptr;
    FlowLayout* _tags_layout = nullptr;
    QLabel* _limit_note = nullptr;
    KeyTagEditor* _tag_editor = nullptr;
};

// The key list's captures through the input route: each takes the next press that the route's
// listeners report (but a left press on the capture button), which then fires no hotkey. The
// route must outlive the panel.
KeyConfigPanel::CaptureStartCallback capture_start_through(HotkeyCaptureManager& route);
std::function<void()> capture_cancel_through(HotkeyCaptureManager& route);

}  // namespace dravolin::gui
