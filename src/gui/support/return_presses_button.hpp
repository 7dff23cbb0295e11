#pragma once

#include <QObject>

namespace dravolin::gui {

// Return and Enter press the focused button or check box as Space does, on the key's release:
// players reach for Return. Installed on the application, it leaves alone what already answers
// Return: a dialog (which presses its default button), a button that is a default one itself,
// and every widget that is no button (an entry's Return is its own).
class ReturnPressesButton : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace dravolin::gui
