#include "gui/padding.hpp"

#include <QGridLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace dravolin::gui {

QWidget* padded(QWidget* widget, Padding padding, Qt::Alignment alignment) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(padding.left, padding.top, padding.right, padding.bottom);
    layout->setSpacing(0);
    layout->addWidget(widget, 0, alignment);
    return holder;
}

void add_padded(QGridLayout& grid, QWidget* widget, int row, int column, Padding padding,
                Qt::Alignment alignment, int row_span, int column_span) {
    grid.addWidget(padded(widget, padding, alignment), row, column, row_span, column_span);
}

}  // namespace dravolin::gui
