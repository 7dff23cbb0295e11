#include "gui/support/padding.hpp"

#include <QGridLayout>
#include <QVBoxLayout>

namespace dravolin::gui {

namespace {

// A box with no maximum size of its own: a cell that holds it shares out spare room as it would
// for any widget, whatever the widget inside can take.
class PaddingBox : public QVBoxLayout {
  public:
    QSize maximumSize() const override { return QSize(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX); }
};

}  // namespace

QLayout* padded(QWidget* widget, Padding padding, Qt::Alignment alignment) {
    auto* box = new PaddingBox;
    box->setContentsMargins(padding.left, padding.top, padding.right, padding.bottom);
    box->setSpacing(0);
    box->addWidget(widget, 0, alignment);
    return box;
}

void add_padded(QGridLayout& grid, QWidget* widget, int row, int column, Padding padding,
                Qt::Alignment alignment, int row_span, int column_span) {
    grid.addLayout(padded(widget, padding, alignment), row, column, row_span, column_span);
}

}  // namespace dravolin::gui
