#include "gui/components/key_config_panel.hpp"

#include <algorithm>
#include <utility>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "core/keys/key.hpp"
#include "core/log.hpp"
#include "core/text/unicode_case.hpp"
#include "core/text/unicode_text.hpp"
#include "gui/components/flow_layout.hpp"
#include "gui/components/key_tag.hpp"
#include "gui/components/key_tag_editor.hpp"
#include "gui/components/section_header.hpp"
#include "gui/gui_poster.hpp"
#include "gui/support/callback.hpp"
#include "gui/support/keyboard_focus.hpp"
#include "gui/support/padding.hpp"
#include "gui/support/screen_pixels.hpp"
#include "gui/theme/style_sheets.hpp"
#include "gui/theme/theme.hpp"

namespace dravolin::gui {

namespace {

QPushButton* remove_button_of(QFrame* tag) {
    return tag->findChild<QPushButton*>();
}

// The tag and its "×", in reading order.
void append_tag_controls(std::vector<QWidget*>& chain, KeyTag* tag) {
    chain.push_back(tag);
    chain.push_back(tag->remove_button());
}

const QString IDLE_TEXT = QStringLiteral("\u2328");  // ⌨
const QString CAPTURING_TEXT = QStringLiteral("...");
const QString IDLE_PLACEHOLDER = QStringLiteral("Enter key...");
const QString CAPTURING_PLACEHOLDER = QStringLiteral("Press a key or button, Esc to cancel");
const QString IDLE_CAPTURE_TIP =
    QStringLiteral("Adds the next key or mouse button you press, anywhere; click again to cancel.");
// Left clicks are the quick action's: a left click while it waits is a click away.
const QString CAPTURING_TIP = QStringLiteral(
    "Press a key or mouse button, anywhere. Esc, a left click or this button cancels.");
const QString LIST_FULL_TEXT =
    QStringLiteral("The list is full: %1 keys at most. Remove one to add another.");
const QString LIST_CUT_TEXT = QStringLiteral(
    "Only the first %1 of %2 keys are shown and pressed; the other %3 stay in the profile as "
    "they are. Remove one to add another.");

constexpr int INPUT_HEIGHT = 28;
constexpr int KEYS_FRAME_MIN_HEIGHT = 20;
constexpr int TAG_PADDING = 3;  // around each tag, on every side

}  // namespace

KeyConfigPanel::KeyConfigPanel(QWidget* parent, std::vector<ListedKey> keys,
                               KeysCallback on_keys_change)
    : QFrame(parent),
      on_keys_change(std::move(on_keys_change)),
      _keys(std::move(keys)),
      _poster(GuiPoster::make(this)) {
    _build();
    _populate_keys();
}

KeyConfigPanel::~KeyConfigPanel() {
    _poster->detach();
    _cancel_capture();
}

// ---- widgets ----

void KeyConfigPanel::_build() {
    style_panel(*this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 1);

    auto* header =
        new SectionHeader(QStringLiteral("KEYS TO SPAM"), nullptr, SectionHeaderMetrics::small());
    add_padded(*grid, header, 0, 0, Padding{10, 8, 10, 5}, Qt::AlignLeft);
    add_padded(*grid, _build_input_row(), 1, 0, Padding{10, 0, 10, 5});

    _keys_frame = new QFrame;
    style_frame(*_keys_frame, "keys_area");
    _keys_frame->setMinimumHeight(KEYS_FRAME_MIN_HEIGHT);
    // The tags' own hint, shown over any tag that has no note of its own.
    _keys_frame->setToolTip(
        QStringLiteral("Click a tag, or Tab to it and press Return, to give its key an interval "
                       "or hold it down for the whole run."));
    _tags_layout = new FlowLayout(_keys_frame, 2 * TAG_PADDING);
    _tags_layout->setContentsMargins(TAG_PADDING, TAG_PADDING, TAG_PADDING, TAG_PADDING);
    add_padded(*grid, _keys_frame, 3, 0, Padding{10, 0, 10, 5});

    // In the paused amber: a warning while the list is at its limit, under the entry where an
    // add is refused and above the tags, however many rows they fill.
    _limit_note = new QLabel;
    _limit_note->setWordWrap(true);
    style_label(*_limit_note, "status_paused", theme_font("size_small"));
    _limit_note->hide();
    add_padded(*grid, _limit_note, 2, 0, Padding{10, 0, 10, 5});
}

QWidget* KeyConfigPanel::_build_input_row() {
    auto* row = new QFrame;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 1);

    _key_entry = new QLineEdit;
    _key_entry->setPlaceholderText(IDLE_PLACEHOLDER);
    _key_entry->setFixedHeight(INPUT_HEIGHT);
    style_entry(*_key_entry, theme_font("size_small"));
    describe(*_key_entry, QStringLiteral("Key to add"),
             QStringLiteral("Type a key name (a letter, space, f6, mouse_left...) and press "
                            "Return to add it."));
    add_padded(*grid, _key_entry, 0, 0, Padding{0, 0, 5, 0});

    // Tab reaches the buttons, a click does not focus them: a click on "+" leaves the typing in
    // the entry. A capture moves the focus away, so the key pressed for it activates no button.
    _add_button = new QPushButton(QStringLiteral("+"));
    _add_button->setFixedSize(INPUT_HEIGHT, INPUT_HEIGHT);
    style_button(*_add_button, "primary", theme_font("size_normal", "weight_bold"));
    describe(*_add_button, QStringLiteral("Add key"),
             QStringLiteral("Adds the key typed beside it to the list."));
    add_padded(*grid, _add_button, 0, 1, Padding{0, 0, 3, 0});

    _capture_button = new QPushButton;
    _capture_button->setFixedSize(INPUT_HEIGHT, INPUT_HEIGHT);
    grid->addWidget(_capture_button, 0, 2);
    style_button(*_capture_button, "capture", theme_font("size_normal"));
    describe(*_capture_button, QStringLiteral("Capture a key"), IDLE_CAPTURE_TIP);
    _show_capture_state();

    connect(_key_entry, &QLineEdit::returnPressed, this, [this] { _add_key(); });
    connect(_add_button, &QPushButton::clicked, this, [this] { _add_key(); });
    connect(_capture_button, &QPushButton::clicked, this, [this] { _toggle_capture(); });
    return row;
}

void KeyConfigPanel::_populate_keys() {
    while (QLayoutItem* item = _tags_layout->takeAt(0)) {
        if (QWidget* tag = item->widget()) {
            tag->hide();
            // Later: this may run inside a click of one of the tag's own buttons.
            tag->deleteLater();
        }
        delete item;
    }
    // Shown at once when the frame shows again, rather than each on its own with a layout pass
    // of the whole frame.
    const bool visible = _keys_frame->isVisibleTo(this);
    _keys_frame->hide();
    // Tags past the limit would cost the window seconds and memory for keys nobody reads.
    std::vector<QWidget*> chain = {_capture_button};
    const std::size_t shown = pressed_count(_keys);
    chain.reserve(2 * shown + 1);
    for (std::size_t i = 0; i < shown; ++i) append_tag_controls(chain, _add_key_widget(_keys[i]));
    // Once for the whole list: each tag and its "×" after the capture button and the tags before,
    // not at the window's end where a new widget lands.
    chain_tab_order(chain);
    _keys_frame->setVisible(visible);
    _show_limit_note();
}

void KeyConfigPanel::_show_limit_note() {
    const std::size_t count = _keys.size();
    _limit_note->setVisible(count >= PRESSED_KEYS_LIMIT);
    if (count < PRESSED_KEYS_LIMIT) return;
    const auto limit = static_cast<qulonglong>(PRESSED_KEYS_LIMIT);
    _limit_note->setText(count == PRESSED_KEYS_LIMIT
                             ? LIST_FULL_TEXT.arg(limit)
                             : LIST_CUT_TEXT.arg(limit)
                                   .arg(static_cast<qulonglong>(count))
                                   .arg(static_cast<qulonglong>(count - PRESSED_KEYS_LIMIT)));
}

// A single tag added after the others takes its place in the Tab order behind them.
void KeyConfigPanel::_append_key_widget(const ListedKey& listed) {
    QWidget* before = _tags_layout->count() == 0 ? static_cast<QWidget*>(_capture_button)
                                                 : remove_button_of(tags().back());
    std::vector<QWidget*> chain = {before};
    append_tag_controls(chain, _add_key_widget(listed));
    chain_tab_order(chain);
}

KeyTag* KeyConfigPanel::_add_key_widget(const ListedKey& listed) {
    auto* tag = new KeyTag(listed, !_can_press || _can_press(listed), _keys_frame);
    connect(tag, &KeyTag::remove_requested, this, [this, tag] { _remove_key(tag); });
    connect(tag, &KeyTag::edit_requested, this, [this, tag] { _edit_key(tag); });
    _tags_layout->addWidget(tag);
    return tag;
}

std::vector<QWidget*> KeyConfigPanel::focus_chain() const {
    std::vector<QWidget*> chain = {_key_entry, _add_button, _capture_button};
    for (QFrame* tag : tags()) {
        if (auto* key_tag = qobject_cast<KeyTag*>(tag)) append_tag_controls(chain, key_tag);
    }
    return chain;
}

std::vector<QFrame*> KeyConfigPanel::tags() const {
    std::vector<QFrame*> result;
    for (int i = 0; i < _tags_layout->count(); ++i) {
        result.push_back(qobject_cast<QFrame*>(_tags_layout->itemAt(i)->widget()));
    }
    return result;
}

// ---- the list ----

void KeyConfigPanel::set_keys(const std::vector<ListedKey>& keys) {
    _keys = keys;
    _populate_keys();
}

void KeyConfigPanel::set_can_press(PressableCheck check) {
    _can_press = std::move(check);
    _populate_keys();
}

void KeyConfigPanel::clear_keys() {
    _keys.clear();
    _populate_keys();
    _notify_change();
}

void KeyConfigPanel::_add_key() {
    std::string name = to_lower_unicode(trim_blanks(_key_entry->text().toStdString()));
    if (!_append_new(ListedKey::parse(std::move(name)))) return;
    _key_entry->clear();
    _notify_change();
}

bool KeyConfigPanel::_append_new(ListedKey listed) {
    const auto same_name = [&](const ListedKey& key) { return key.text == listed.text; };
    if (listed.text.empty() || std::any_of(_keys.begin(), _keys.end(), same_name)) return false;
    if (_keys.size() >= PRESSED_KEYS_LIMIT) {
        _show_limit_note();
        return false;
    }
    _keys.push_back(std::move(listed));
    _append_key_widget(_keys.back());
    _show_limit_note();
    return true;
}

// The tag stands at its name's place in the list, so a name listed twice loses the occurrence
// whose tag was clicked.
void KeyConfigPanel::_remove_key(QFrame* tag) {
    const int index = _tags_layout->indexOf(tag);
    if (index < 0 || index >= static_cast<int>(_keys.size())) return;
    _keys.erase(_keys.begin() + index);
    delete _tags_layout->takeAt(index);
    tag->hide();
    tag->deleteLater();  // its remove button is still emitting the click
    // The first key past the limit moves up into the shown and pressed part.
    if (_keys.size() >= PRESSED_KEYS_LIMIT) _append_key_widget(_keys[PRESSED_KEYS_LIMIT - 1]);
    _show_limit_note();
    _notify_change();
}

// One editor serves every tag; it is made when first needed, as most lists are never marked.
void KeyConfigPanel::_edit_key(KeyTag* tag) {
    const int index = _tags_layout->indexOf(tag);
    if (index < 0 || index >= static_cast<int>(_keys.size())) return;
    if (!_tag_editor) _tag_editor = new KeyTagEditor(this);
    // The tag may be gone by the time the player answers (another profile shown).
    _tag_editor->open_for(
        *tag, _keys[static_cast<std::size_t>(index)],
        [this, tag = QPointer<KeyTag>(tag)](std::optional<double> interval, bool held) {
            if (tag) _set_marks(tag, interval, held);
        });
}

void KeyConfigPanel::_set_marks(KeyTag* tag, std::optional<double> interval, bool held) {
    const int index = _tags_layout->indexOf(tag);
    if (index < 0 || index >= static_cast<int>(_keys.size())) return;
    ListedKey& listed = _keys[static_cast<std::size_t>(index)];
    if (listed.interval == interval && listed.held == held) return;
    listed.interval = interval;
    listed.held = held;
    tag->show_marks(listed);
    _notify_change();
}

void KeyConfigPanel::_notify_change() {
    notify(on_keys_change, _keys);
}

// ---- capture ----

void KeyConfigPanel::_toggle_capture() {
    if (_capturing) {
        _cancel_capture();
    } else {
        _start_capture();
    }
}

void KeyConfigPanel::_start_capture() {
    if (_capturing) return;
    _capturing = true;
    const std::uint64_t capture = ++_capture_id;
    _show_capture_state();
    // The key pressed for the capture should reach no control of this window (no typing into
    // the entry, no click of a focused button).
    rest_keyboard_focus(*this);
    if (!on_capture_start) return;
    // The press on the capture button itself ends the capture through the button's click.
    CaptureTaken taken = [poster = _poster, this, capture](const std::optional<Key>& key) {
        poster->post([this, capture, key] { _add_captured_key(capture, key); });
    };
    bool waiting = false;
    log_failure("[KeyConfigPanel] Capture could not start: ", [&] {
        waiting = on_capture_start(device_pixel_screen_rect(*_capture_button), std::move(taken));
    });
    // Nothing listens (the listeners could not start, and said why): the capture ends at once.
    if (!waiting) _cancel_capture();
}

void KeyConfigPanel::_cancel_capture() {
    if (!_capturing) return;
    _stop_capture();
    notify(on_capture_cancel);
}

void KeyConfigPanel::_stop_capture() {
    if (!_capturing) return;
    _capturing = false;
    _show_capture_state();
}

void KeyConfigPanel::_show_capture_state() {
    const bool capturing = _capturing;
    _capture_button->setText(capturing ? CAPTURING_TEXT : IDLE_TEXT);
    _capture_button->setToolTip(capturing ? CAPTURING_TIP : IDLE_CAPTURE_TIP);
    set_button_look(*_capture_button, capturing ? "capture_waiting" : "capture");
    _key_entry->setPlaceholderText(capturing ? CAPTURING_PLACEHOLDER : IDLE_PLACEHOLDER);
}

void KeyConfigPanel::_add_captured_key(std::uint64_t capture, const std::optional<Key>& key) {
    // A press taken by an earlier capture was posted too late.
    if (!_capturing || capture != _capture_id) return;
    _stop_capture();
    if (key && _append_new(ListedKey::captured(*key))) _notify_change();
}

KeyConfigPanel::CaptureStartCallback capture_start_through(HotkeyCaptureManager& route) {
    return [&route](std::optional<QRect> button, KeyConfigPanel::CaptureTaken taken) {
        std::vector<ScreenArea> ignored;
        if (button) ignored.push_back(screen_area(*button));
        return route.start_key_list_capture(std::move(ignored), std::move(taken));
    };
}

std::function<void()> capture_cancel_through(HotkeyCaptureManager& route) {
    return [&route] { route.cancel_key_list_capture(); };
}

}  // namespace dravolin::gui
