#include "gui/components/titled_column.hpp"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "gui/style_sheets.hpp"
#include "gui/theme.hpp"

namespace dravolin::gui {

namespace {

// Room around the title and between the column's edge and its scroll area.
constexpr Padding TITLE_PADDING{0, 8, 0, 6};
constexpr int EDGE = 3;

}  // namespace

TitledColumn::TitledColumn(const QString& title, QWidget* parent)
    : QFrame(parent),
      _title_label(new QLabel(title, this)),
      _title_row(padded(_title_label, TITLE_PADDING)),
      _scroll_area(new QScrollArea(this)),
      _content(new QWidget),
      _rows(new QVBoxLayout(_content)) {
    style_panel(*this);
    style_label(*_title_label, color("accent_orange"), get_section_header_style().font);
    _title_label->setAlignment(Qt::AlignCenter);

    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    _rows->addStretch(1);

    _scroll_area->setFrameShape(QFrame::NoFrame);
    // A click on a control in the column would otherwise give the column the keyboard focus,
    // taking it from the entry that had it; the wheel still scrolls.
    _scroll_area->setFocusPolicy(Qt::NoFocus);
    _scroll_area->setWidgetResizable(true);
    _scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll_area->viewport()->setAutoFillBackground(false);
    _scroll_area->setWidget(_content);
    // setWidget turns the widget's background filling on; the column's fill shows through.
    _content->setAutoFillBackground(false);
    style_scroll_bar(*_scroll_area->verticalScrollBar());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(EDGE, 0, EDGE, EDGE);
    layout->setSpacing(0);
    layout->addLayout(_title_row);
    layout->addWidget(_scroll_area, 1);
}

QSize TitledColumn::sizeHint() const {
    // Tall enough to show every row without scrolling; a layout may give less.
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    const int title_height = _title_row->sizeHint().height();
    // Rows that wrap (the key tags) are as tall as the column's present width makes them.
    const int content_width = width() - margins.left() - margins.right();
    const int content_height = _content->hasHeightForWidth()
                                   ? _content->heightForWidth(content_width)
                                   : _content->sizeHint().height();
    return QSize(QFrame::sizeHint().width(),
                 margins.top() + title_height + content_height + margins.bottom());
}

void TitledColumn::add_row(QWidget* widget, Padding padding) {
    _rows->insertLayout(_rows->count() - 1, padded(widget, padding));
}

}  // namespace dravolin::gui
