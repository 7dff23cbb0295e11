#include "gui/support/keyboard_focus.hpp"

#include <QWidget>

namespace dravolin::gui {

void chain_tab_order(const std::vector<QWidget*>& widgets) {
    for (std::size_t i = 1; i < widgets.size(); ++i) {
        QWidget::setTabOrder(widgets[i - 1], widgets[i]);
    }
}

std::vector<QWidget*> joined(std::initializer_list<std::vector<QWidget*>> chains) {
    std::vector<QWidget*> chain;
    for (const auto& part : chains) chain.insert(chain.end(), part.begin(), part.end());
    return chain;
}

void rest_keyboard_focus(QWidget& inside) {
    inside.window()->setFocus(Qt::OtherFocusReason);
}

void describe(QWidget& control, const QString& name, const QString& tip) {
    control.setAccessibleName(name);
    control.setToolTip(tip);
}

}  // namespace dravolin::gui
