/*
 * Lets the player edit one key's interval and held mark in a small popup. open_for keeps the
 * caller's callback, fills the fields from the key and places the popup by its tag. Return or Set
 * sends the typed text through read_interval, and an accepted value goes on to _finish, which
 * hides the popup and then calls the callback. The hide event drops the stored callback, so
 * closing the popup any other way reports nothing.
 */
#include "gui/components/key_tag_editor.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "core/text/unicode_case.hpp"
#include "gui/support/callback.hpp"
#include "gui/support/keyboard_focus.hpp"
#include "gui/theme/style_sheets.hpp"
#include "gui/theme/theme.hpp"

namespace dravolin::gui {

namespace {

constexpr int FIELD_HEIGHT = 28;
constexpr int BUTTON_WIDTH = 64;
constexpr int EDITOR_WIDTH = 240;

QPushButton* editor_button(const QString& text, const char* look, const QString& tip) {
    auto* button = new QPushButton(text);
    button->setFixedSize(BUTTON_WIDTH, FIELD_HEIGHT);
    style_button(*button, look, theme_font("size_small", "weight_bold"));
    // Return clicks the focused one itself, in the editor as in a dialog.
    button->setAutoDefault(true);
    describe(*button, text, tip);
    return button;
}

// Ten significant digits without trailing zeros, so 20.0 fills the field as "20" and 1.5 as "1.5".
// No interval gives an empty field, which read_interval turns back into no interval.
QString interval_field_text(const std::optional<double>& seconds) {
    return seconds ? QString::number(*seconds, 'g', 10) : QString();
}

}  // namespace

// Blank text returns with both members empty, which means no interval and is no refusal. Otherwise
// exactly one is set: " 1,5 " gives 1.5 seconds, "abc" a refusal. Callers have to test `refusal`,
// since missing seconds alone don't tell the two apart.
IntervalInput read_interval(const QString& typed) {
    QString text = typed.trimmed();
    if (text.isEmpty()) return {};
    // Either decimal mark, whatever the system's: players write both.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool number = false;
    const double seconds = text.toDouble(&number);
    if (!number) return {std::nullopt, std::string("Type a number of seconds, or nothing")};
    // Being a number is not enough: the limits on an interval live in key_interval_refusal, whose
    // reason is passed on unchanged.
    if (auto refusal = key_interval_refusal(seconds)) return {std::nullopt, refusal};
    return {seconds, std::nullopt};
}

// The child widgets start without a parent; the layouts installed on the editor adopt them, and
// from then on the editor owns them.
KeyTagEditor::KeyTagEditor(QWidget* parent)
    : QFrame(parent, Qt::Popup),
      _title(new QLabel),
      _interval_entry(new QLineEdit),
      _held_check(new QCheckBox(QStringLiteral("Held for the whole run"))),
      _refusal(new QLabel),
      _clear_button(editor_button(QStringLiteral("Clear"), "secondary",
                                  QStringLiteral("Takes the interval and the held mark away."))),
      _set_button(editor_button(QStringLiteral("Set"), "primary",
                                QStringLiteral("Gives the key the interval and mark shown."))) {
    style_frame(*this, "tag_editor");
    setFixedWidth(EDITOR_WIDTH);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);

    style_label(*_title, "accent_orange", theme_font("size_small", "weight_bold"));
    grid->addWidget(_title, 0, 0, 1, 3);

    auto* every = new QLabel(QStringLiteral("Every"));
    style_label(*every, "text_muted", theme_font("size_small"));
    style_entry(*_interval_entry, theme_font("size_small"));
    _interval_entry->setFixedHeight(FIELD_HEIGHT);
    _interval_entry->setPlaceholderText(QStringLiteral("every pass"));
    describe(*_interval_entry, QStringLiteral("Interval in seconds"),
             QStringLiteral("Presses the key only once this many seconds have gone by since its "
                            "last press. Empty: in every pass."));
    auto* unit = new QLabel(QStringLiteral("seconds"));
    style_label(*unit, "text_muted", theme_font("size_small"));
    grid->addWidget(every, 1, 0);
    grid->addWidget(_interval_entry, 1, 1);
    grid->addWidget(unit, 1, 2);

    style_check_box(*_held_check, theme_font("size_small"));
    describe(*_held_check, _held_check->text(),
             QStringLiteral("Holds the key down from the start of a run to its end instead of "
                            "pressing it."));
    grid->addWidget(_held_check, 2, 0, 1, 3);

    _refusal->setWordWrap(true);
    style_label(*_refusal, "status_paused", theme_font("size_small"));
    _refusal->hide();
    grid->addWidget(_refusal, 3, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_clear_button);
    buttons->addWidget(_set_button);
    grid->addLayout(buttons, 4, 0, 1, 3);

    // Follows the layout work because Qt orders tabs only between widgets of the same window, and
    // these join the editor's when the grid takes them in.
    chain_tab_order({_interval_entry, _held_check, _clear_button, _set_button});
    connect(_set_button, &QPushButton::clicked, this, [this] { _set(); });
    // Bypasses read_interval, so Clear works even while the field holds text that would be
    // refused.
    connect(_clear_button, &QPushButton::clicked, this, [this] { _finish(std::nullopt, false); });
}

void KeyTagEditor::open_for(QWidget& anchor, const ListedKey& listed, Apply apply) {
    _apply = std::move(apply);
    // Opened from the keyboard, the focus goes back to the tag; a click left it where it was.
    _return_focus = anchor.hasFocus() ? &anchor : nullptr;
    _title->setText(to_qstring(to_upper_unicode(listed.text)));
    _interval_entry->setText(interval_field_text(listed.interval));
    _held_check->setChecked(listed.held);
    _refusal->hide();
    // Sized only after the title is set and an earlier refusal hidden, because the placement below
    // relies on the final width and height.
    adjustSize();
    // Under the tag, kept on the tag's screen.
    QPoint at = anchor.mapToGlobal(QPoint(0, anchor.height()));
    if (const QScreen* screen = anchor.screen()) {
        const QRect room = screen->availableGeometry();
        // With a right edge of 1919 and a width of 240, a tag at x 1800 gets its editor at 1679.
        at.setX(std::min(at.x(), room.right() - width()));
        // Flips above the tag when there is no room below: for a tag at y 1000, 30 high, an editor
        // of 150 would end at 1180, past a bottom of 1079, so it moves to 850.
        if (at.y() + height() > room.bottom()) at.setY(anchor.mapToGlobal(QPoint()).y() - height());
    }
    move(at);
    show();
    _interval_entry->setFocus(Qt::PopupFocusReason);
    _interval_entry->selectAll();
}

// Return anywhere but on a button (which clicks itself) sets what the editor shows.
void KeyTagEditor::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        _set();
        event->accept();
        return;
    }
    // Escape is handled here: the base class closes a popup on it.
    QFrame::keyPressEvent(event);
}

void KeyTagEditor::_set() {
    const IntervalInput input = read_interval(_interval_entry->text());
    // A refusal leaves _apply in place, so a corrected entry can still be set.
    if (input.refusal) {
        _refusal->setText(to_qstring(*input.refusal));
        _refusal->show();
        adjustSize();
        _interval_entry->setFocus(Qt::OtherFocusReason);
        return;
    }
    _finish(input.seconds, _held_check->isChecked());
}

// Closes first, so that a failing apply still closes it.
void KeyTagEditor::_finish(std::optional<double> interval, bool held) {
    // Taken out before hide(), whose hide event empties _apply; read afterwards, the choice would
    // reach nobody.
    const Apply apply = std::exchange(_apply, {});
    hide();
    notify(apply, interval, held);
}

// Runs for a dismissal as well as for _finish. The QPointer turns null if the tag is destroyed
// meanwhile, so focus returns only to a tag that still exists.
void KeyTagEditor::hideEvent(QHideEvent* event) {
    _apply = {};
    if (_return_focus) _return_focus->setFocus(Qt::PopupFocusReason);
    _return_focus = nullptr;
    QFrame::hideEvent(event);
}

}  // namespace dravolin::gui
