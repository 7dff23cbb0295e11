#include "gui/components/compact_hotkeys_card.hpp"

#include <utility>

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "gui/components/section_header.hpp"
#include "gui/support/callback.hpp"
#include "gui/support/keyboard_focus.hpp"
#include "gui/support/padding.hpp"
#include "gui/support/screen_pixels.hpp"
#include "gui/theme/style_sheets.hpp"
#include "gui/theme/theme.hpp"

namespace dravolin::gui {

namespace {

constexpr int KEY_BUTTON_WIDTH = 70;
// Narrower only when the column has no room for four whole slots (the smallest window).
constexpr int KEY_BUTTON_MIN_WIDTH = 56;
constexpr int KEY_BUTTON_HEIGHT = 35;
constexpr int CHECK_BOX_SIDE = 20;
constexpr int CHECK_BOX_RADIUS = 3;
// A name wider than the button minus this on each side is drawn smaller, down to the least
// size, so that "MOUSE_MIDDLE" or "BACKSPACE" stays whole and on one line in the button.
constexpr int KEY_TEXT_INSET = 4;
constexpr int KEY_TEXT_LEAST_SIZE = 7;
constexpr const char* KEY_NAME = "dravolin_key_name";
// What the slot's key does: the button's tool tip, unless the tip must show a name cut short.
constexpr const char* HINT = "dravolin_hint";
// The button's tool tip while its capture waits.
constexpr const char* WAITING_HINT = "dravolin_waiting_hint";
// The hold slots' hints end so: a player who holds the left button to spam may bind it.
const QString LEFT_BUTTON_HOLD_NOTE =
    QStringLiteral(" It may be the left mouse button: held anywhere, it acts.");

bool fits(const QFont& font, const QString& text, const QSize& room) {
    const QSize size = QFontMetrics(font).size(0, text);
    return size.width() <= room.width() && size.height() <= room.height();
}

QString shown_name(const QPushButton& button) {
    return button.property(KEY_NAME).toString();
}

// Draws the button's key name on one line at its present width: at the normal size when it
// fits, else smaller, down to the least size, else cut short with the full name in the
// tool tip (in place of the slot's hint, which its caption still shows).
void fit_name(QPushButton& button) {
    const QString name = shown_name(button);
    const QSize room = button.size() - QSize(2 * KEY_TEXT_INSET, 2 * KEY_TEXT_INSET);
    QFont font = make_font(theme_font("size_normal", "weight_bold"));
    while (font.pixelSize() > KEY_TEXT_LEAST_SIZE && !fits(font, name, room)) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    const QString text = fits(font, name, room)
                             ? name
                             : QFontMetrics(font).elidedText(name, Qt::ElideRight, room.width());
    button.setFont(font);
    button.setText(text);
    const bool waiting = name == to_qstring(CompactHotkeysCard::CAPTURING_TEXT);
    button.setToolTip(text != name ? name
                      : waiting    ? button.property(WAITING_HINT).toString()
                                   : button.property(HINT).toString());
}

// What a slot shows for a key name: EMPTY_KEY for none.
QString key_text(const std::optional<std::string>& name) {
    return name && !name->empty() ? to_qstring(*name) : to_qstring(CompactHotkeysCard::EMPTY_KEY);
}

// The name itself is kept in a property, since the text drawn may be broken.
void show_name(QPushButton& button, const QString& name) {
    button.setProperty(KEY_NAME, name);
    fit_name(button);
}

}  // namespace

CompactHotkeysCard::CompactHotkeysCard(QWidget* parent, Callbacks callbacks)
    : QFrame(parent),
      _slots{{
          {HotkeySlot::toggle, to_qstring(hotkey_slot_caption(HotkeySlot::toggle)),
           QStringLiteral("Toggle: press this key in any window to start or stop spamming. "
                          "The left mouse button cannot be the toggle: every click would.")},
          {HotkeySlot::hold, to_qstring(hotkey_slot_caption(HotkeySlot::hold)),
           QStringLiteral("Hold: spamming runs only while you hold this key down.") +
               LEFT_BUTTON_HOLD_NOTE},
          {HotkeySlot::focus_hold, to_qstring(hotkey_slot_caption(HotkeySlot::focus_hold)),
           QStringLiteral("Focus: while you hold this key, that same key is spammed alone.") +
               LEFT_BUTTON_HOLD_NOTE},
          {HotkeySlot::right_click_hold,
           to_qstring(hotkey_slot_caption(HotkeySlot::right_click_hold)),
           QStringLiteral("R-Hold: while you hold this key, only right clicks are spammed.") +
               LEFT_BUTTON_HOLD_NOTE},
      }},
      _callbacks(std::move(callbacks)),
      _message_label(new QLabel) {
    const int columns = static_cast<int>(_slots.size());
    QGridLayout* grid = panel_grid_with_header(*this, QStringLiteral("HOTKEYS"), columns);
    for (int column = 0; column < columns; ++column) {
        grid->setColumnStretch(column, 1);
        // The slot as wide as its key button, centred in its column: caption, key and switch
        // stay together however wide the column grows.
        add_padded(*grid, _build_slot(_slots[column]), 1, column, Padding{5, 0, 5, 15},
                   Qt::AlignTop | Qt::AlignHCenter);
    }
    // Wrapped, not cut: a refusal says what to do instead. Hidden while empty, so that the card
    // keeps its height.
    _message_label->setWordWrap(true);
    _message_row = new QWidget;
    _message_row->setLayout(padded(_message_label, Padding{15, 0, 15, 12}));
    _message_row->hide();
    grid->addWidget(_message_row, 2, 0, 1, columns);
}

QWidget* CompactHotkeysCard::_build_slot(Slot& slot) {
    auto* frame = new QFrame;
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* caption = new QLabel(slot.caption);
    style_label(*caption, "text_muted", theme_font("size_small"));
    caption->setToolTip(slot.hint);
    column->addWidget(caption, 0, Qt::AlignHCenter);
    column->addSpacing(5);

    slot.button = new QPushButton;
    slot.button->setMinimumWidth(KEY_BUTTON_MIN_WIDTH);
    slot.button->setMaximumWidth(KEY_BUTTON_WIDTH);
    slot.button->setFixedHeight(KEY_BUTTON_HEIGHT);
    slot.button->installEventFilter(this);
    // Tab reaches it; a click leaves the focus where it was. A capture started from it moves the
    // focus away, so the Space pressed to be captured does not click it again.
    style_button(*slot.button, "hotkey", theme_font("size_normal", "weight_bold"));
    slot.button->setProperty(HINT, slot.hint);
    slot.button->setProperty(WAITING_HINT,
                             slot.caption + QStringLiteral(": ") + to_qstring(WAITING_TEXT));
    slot.button->setAccessibleName(slot.caption + QStringLiteral(" hotkey"));
    slot.button->setAccessibleDescription(slot.hint);
    show_name(*slot.button, to_qstring(EMPTY_KEY));
    connect(slot.button, &QPushButton::clicked, this,
            [this, &slot] { _on_key_button_click(slot); });
    column->addWidget(slot.button);  // centred, at most its width
    // The slot asks for the button's full width, but can do with less.
    column->addItem(
        new QSpacerItem(KEY_BUTTON_WIDTH, 0, QSizePolicy::Preferred, QSizePolicy::Fixed));

    if (slot.id != HotkeySlot::toggle) {
        slot.check_box = new QCheckBox;
        slot.check_box->setFixedSize(CHECK_BOX_SIDE, CHECK_BOX_SIDE);
        style_check_box(*slot.check_box, theme_font("size_normal"), CHECK_BOX_SIDE,
                        CHECK_BOX_RADIUS);
        describe(*slot.check_box, slot.caption + QStringLiteral(" hotkey on"),
                 QStringLiteral("Turns the %1 hotkey on or off.").arg(slot.caption));
        // clicked, not toggled: only the user's click reports.
        connect(slot.check_box, &QCheckBox::clicked, this, [this, &slot](bool checked) {
            notify(_callbacks.on_enabled_change, slot.id, checked);
        });
        column->addSpacing(5);
        column->addWidget(slot.check_box, 0, Qt::AlignHCenter);
    }
    return frame;
}

void CompactHotkeysCard::_on_key_button_click(Slot& slot) {
    const bool was_waiting = _waiting == slot.id;
    // One capture at a time: the one that waited moves to this slot.
    _end_wait();
    if (was_waiting) {
        notify(_callbacks.on_capture_cancel);
        return;
    }
    _before_capture = shown_name(*slot.button);
    _waiting = slot.id;
    _message.clear();  // a new try: the last one's message is done with
    show_name(*slot.button, to_qstring(CAPTURING_TEXT));
    _show_message_line();
    // The key pressed for the capture should reach no control of this window.
    rest_keyboard_focus(*this);
    notify(_callbacks.on_capture_start, slot.id);
}

void CompactHotkeysCard::_end_wait() {
    if (_waiting) show_name(*_slot(*std::exchange(_waiting, std::nullopt)).button, _before_capture);
    _show_message_line();
}

void CompactHotkeysCard::_show_message_line() {
    if (_waiting) {
        _message_label->setText(_slot(*_waiting).caption + QStringLiteral(": ") +
                                to_qstring(WAITING_TEXT));
        style_label(*_message_label, "text_muted", theme_font("size_small"));
    } else {
        _message_label->setText(_message);
        // In the paused amber, as the profiles' notice: a warning, not a failure.
        style_label(*_message_label, "status_paused", theme_font("size_small"));
    }
    _message_row->setVisible(!_message_label->text().isEmpty());
}

void CompactHotkeysCard::set_message(const std::string& text) {
    _message = to_qstring(text);
    _show_message_line();
}

std::string CompactHotkeysCard::message() const {
    return _message.toStdString();
}

bool CompactHotkeysCard::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button && event->type() == QEvent::Resize) fit_name(*button);
    return QFrame::eventFilter(watched, event);
}

const CompactHotkeysCard::Slot* CompactHotkeysCard::_slot(std::string_view type) const {
    const auto slot = hotkey_slot_named(type);
    return slot ? &_slot(*slot) : nullptr;
}

// ---- keys and switches ----

void CompactHotkeysCard::set_key(HotkeySlot slot, const std::optional<std::string>& name) {
    show_name(*_slot(slot).button, key_text(name));
    if (_waiting == slot) {
        _waiting.reset();
        _show_message_line();
    }
}

void CompactHotkeysCard::set_profile_key(HotkeySlot slot, const std::optional<std::string>& name) {
    if (_waiting != slot) {
        set_key(slot, name);
        return;
    }
    _before_capture = key_text(name);
}

std::optional<std::string> CompactHotkeysCard::shown_key(HotkeySlot slot) const {
    const QString name = shown_name(*_slot(slot).button);
    if (name == to_qstring(EMPTY_KEY)) return std::nullopt;
    return name.toStdString();
}

void CompactHotkeysCard::cancel_capture(HotkeySlot slot) {
    if (_waiting == slot) set_key(slot, std::nullopt);
}

void CompactHotkeysCard::give_up_capture(HotkeySlot slot) {
    if (_waiting == slot) _end_wait();
}

bool CompactHotkeysCard::is_enabled(HotkeySlot slot) const {
    const QCheckBox* box = _slot(slot).check_box;
    return box && box->isChecked();
}

void CompactHotkeysCard::set_enabled(HotkeySlot slot, bool value) {
    if (QCheckBox* box = _slot(slot).check_box) box->setChecked(value);
}

// ---- widgets by type name ----

std::vector<ScreenArea> CompactHotkeysCard::key_button_screen_areas() const {
    std::vector<ScreenArea> areas;
    for (const Slot& slot : _slots) {
        if (auto area = device_pixel_screen_rect(*slot.button)) areas.push_back(screen_area(*area));
    }
    return areas;
}

QPushButton* CompactHotkeysCard::key_button(std::string_view type) const {
    const Slot* slot = _slot(type);
    return slot ? slot->button : nullptr;
}

QCheckBox* CompactHotkeysCard::enabled_check_box(std::string_view type) const {
    const Slot* slot = _slot(type);
    return slot ? slot->check_box : nullptr;
}

std::vector<QWidget*> CompactHotkeysCard::focus_chain() const {
    std::vector<QWidget*> chain;
    for (const Slot& slot : _slots) {
        chain.push_back(slot.button);
        if (slot.check_box) chain.push_back(slot.check_box);
    }
    return chain;
}

}  // namespace dravolin::gui
