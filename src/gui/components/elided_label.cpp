/*
 * Cuts again from the stored full text on each resize, so a widened label regains its letters.
 */
#include "gui/components/elided_label.hpp"

#include <QResizeEvent>

namespace dravolin::gui {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    // Ignored keeps the text's own width out of the layout's sizing.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedLabel::set_full_text(const QString& text) {
    _full_text = text;
    setToolTip(text);
    _elide();
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    _elide();
}

void ElidedLabel::_elide() {
    setText(fontMetrics().elidedText(_full_text, Qt::ElideRight, contentsRect().width()));
}

}  // namespace dravolin::gui
