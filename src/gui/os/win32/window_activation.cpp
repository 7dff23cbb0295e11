#include "gui/os/window_activation.hpp"

#include <QtGui/private/qguiapplication_p.h>
#include <QGuiApplication>

namespace dravolin::gui {

// Qt attaches to the foreground thread's input for this.
void let_window_take_front_on_request() {
    using QNativeInterface::Private::QWindowsApplication;
    if (auto* windows = qGuiApp->nativeInterface<QWindowsApplication>()) {
        windows->setWindowActivationBehavior(QWindowsApplication::AlwaysActivateWindow);
    }
}

}  // namespace dravolin::gui
