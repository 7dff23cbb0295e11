#include "gui/components/key_tag.hpp"

#include <cmath>

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "core/text/unicode_case.hpp"
#include "gui/support/keyboard_focus.hpp"
#include "gui/theme/style_sheets.hpp"
#include "gui/theme/theme.hpp"

namespace dravolin::gui {

namespace {

const QString REMOVE_TEXT = QStringLiteral("\u00d7");  // ×
const QString MARK_SEPARATOR = QStringLiteral(" \u00b7 ");
const QString UNPRESSABLE_TIP =
    QStringLiteral("\u201c%1\u201d is not a key this program can press");
const QString EDIT_TIP =
    QStringLiteral("Click, or press Return, to give %1 an interval or hold it for the whole run.");
constexpr int REMOVE_BUTTON_SIDE = 20;

// A whole count of `unit` seconds, when the interval is one.
bool whole_units(double seconds, double unit) {
    return seconds >= unit && std::fmod(seconds, unit) == 0.0;
}

}  // namespace

QString interval_text(double seconds) {
    if (whole_units(seconds, 3600.0)) return QStringLiteral("%1 h").arg(seconds / 3600.0);
    if (whole_units(seconds, 60.0)) return QStringLiteral("%1 min").arg(seconds / 60.0);
    return QStringLiteral("%1 s").arg(QString::number(seconds, 'g', 6));
}

QString tag_text(const ListedKey& listed) {
    QString text = to_qstring(to_upper_unicode(listed.text));
    if (listed.interval)
        text += MARK_SEPARATOR + QStringLiteral("every ") + interval_text(*listed.interval);
    if (listed.held) text += MARK_SEPARATOR + QStringLiteral("held");
    return text;
}

// A name the program cannot press stays listed (profiles keep free names) but its tag is marked
// and says so; the tool tip also shows a name cut at the tag's edge.
KeyTag::KeyTag(const ListedKey& listed, bool pressable, QWidget* parent)
    : QFrame(parent), _pressable(pressable), _label(new QLabel), _remove(new QPushButton) {
    style_frame(*this, pressable ? "key_tag" : "key_tag_unpressable");
    // Tab reaches the tag; a click opens its editor without moving the focus there first.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    style_label(*_label, pressable ? "text_primary" : "text_muted",
                theme_font("size_small", "weight_bold"));
    // A name wider than the whole tag area is cut at its edge instead of widening the column.
    _label->setMinimumWidth(1);
    show_marks(listed);

    _remove->setText(REMOVE_TEXT);
    _remove->setFixedSize(REMOVE_BUTTON_SIDE, REMOVE_BUTTON_SIDE);
    style_button(*_remove, "remove", theme_font("size_normal"));
    const QString name = to_qstring(to_upper_unicode(listed.text));
    describe(*_remove, QStringLiteral("Remove %1").arg(name),
             QStringLiteral("Removes %1 from the list.").arg(name));
    connect(_remove, &QPushButton::clicked, this, &KeyTag::remove_requested);

    auto* row = new QHBoxLayout(this);
    // The outline's width is inside the frame's contents: the tag keeps its size around it.
    row->setContentsMargins(9, 4, 4, 4);
    row->setSpacing(5);
    row->addWidget(_label);
    row->addWidget(_remove);
}

void KeyTag::show_marks(const ListedKey& listed) {
    _label->setText(tag_text(listed));
    _label->setToolTip(_pressable ? _label->text() : UNPRESSABLE_TIP.arg(to_qstring(listed.text)));
    // The tag's own tip is the unpressable note or nothing: the label's shows the whole text.
    setToolTip(_pressable ? QString() : _label->toolTip());
    setAccessibleName(_label->text());
    setAccessibleDescription(EDIT_TIP.arg(to_qstring(to_upper_unicode(listed.text))));
}

void KeyTag::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit edit_requested();
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void KeyTag::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Menu:
            emit edit_requested();
            event->accept();
            return;
        default:
            QFrame::keyPressEvent(event);
    }
}

// A right click, and the context-menu key where the platform sends it as such.
void KeyTag::contextMenuEvent(QContextMenuEvent* event) {
    emit edit_requested();
    event->accept();
}

}  // namespace dravolin::gui
