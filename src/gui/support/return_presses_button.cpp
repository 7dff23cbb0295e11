#include "gui/support/return_presses_button.hpp"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

namespace dravolin::gui {

namespace {

bool is_return(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool answers_return_itself(const QAbstractButton& button) {
    const auto* push = qobject_cast<const QPushButton*>(&button);
    return (push != nullptr && (push->autoDefault() || push->isDefault())) ||
           qobject_cast<const QDialog*>(button.window()) != nullptr;
}

}  // namespace

bool ReturnPressesButton::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (button == nullptr || !is_return(key) || !button->isEnabled() || !button->hasFocus() ||
        answers_return_itself(*button)) {
        return false;
    }
    // The button's own Space handling: pressed look on the press, the click on the release, a
    // held key's repeats ignored.
    QKeyEvent space(key.type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "),
                    key.isAutoRepeat());
    QCoreApplication::sendEvent(button, &space);
    return true;
}

}  // namespace dravolin::gui
