/*
 * Builds holders, plain widgets whose layout margins supply the padding, and puts widgets into
 * them. padded runs padding_holder and then fill_holder; add_padded places the resulting holder,
 * not the widget itself, in the grid.
 */
#include "gui/padding.hpp"

#include <QGridLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace dravolin::gui {

QWidget* padding_holder(Padding padding, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(padding.left, padding.top, padding.right, padding.bottom);
    layout->setSpacing(0);
    return holder;
}

void fill_holder(QWidget* holder, QWidget* widget, Qt::Alignment alignment) {
    // The cast is unchecked: it relies on the QVBoxLayout that padding_holder installs, so other
    // widgets must not be passed as holder.
    static_cast<QVBoxLayout*>(holder->layout())->addWidget(widget, 0, alignment);
}

QWidget* padded(QWidget* widget, Padding padding, Qt::Alignment alignment, QWidget* parent) {
    QWidget* holder = padding_holder(padding, parent);
    fill_holder(holder, widget, alignment);
    return holder;
}

void add_padded(QGridLayout& grid, QWidget* widget, int row, int column, Padding padding,
                Qt::Alignment alignment, int row_span, int column_span) {
    grid.addWidget(padded(widget, padding, alignment, grid.parentWidget()), row, column, row_span,
                   column_span);
}

}  // namespace dravolin::gui
