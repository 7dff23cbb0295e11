#include "gui/components/titled_column.hpp"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "gui/theme/style_sheets.hpp"
#include "gui/theme/theme.hpp"

namespace dravolin::gui {

namespace {

// Room around the title and between the column's edge and its scroll area.
constexpr Padding TITLE_PADDING{0, 8, 0, 6};
constexpr int EDGE = 3;
// Room kept between a control that Tab reached and the edge of the scrolled area, for its focus
// outline.
constexpr int FOCUS_VIEW_MARGIN = 4;

// How tall the rows are at `width`: rows that wrap (the key tags) are as tall as that width
// makes them.
int rows_height(const QWidget& rows, int width) {
    return rows.hasHeightForWidth() ? rows.heightForWidth(width) : rows.sizeHint().height();
}

// A scroll area that asks for the whole height of its rows, so that beside a footer it takes
// what the rows need, and gives up height (the rows then scroll) only in a column too low.
class RowsScrollArea : public QScrollArea {
  public:
    QSize sizeHint() const override {
        QSize hint = QScrollArea::sizeHint();
        if (const QWidget* rows = widget()) hint.setHeight(rows_height(*rows, viewport()->width()));
        return hint;
    }

  protected:
    // Rows that change their height (a notice shown) have the column laid out anew.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

}  // namespace

TitledColumn::TitledColumn(const QString& title, QWidget* parent)
    : QFrame(parent),
      _title_label(new QLabel(title, this)),
      _title_row(padded(_title_label, TITLE_PADDING)),
      _scroll_area(new RowsScrollArea),
      _content(new QWidget),
      _rows(new QVBoxLayout(_content)),
      _column(new QVBoxLayout(this)) {
    style_panel(*this);
    style_label(*_title_label, "accent_orange", get_section_header_style().font);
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

    _column->setContentsMargins(EDGE, 0, EDGE, EDGE);
    _column->setSpacing(0);
    _column->addLayout(_title_row);
    _column->addWidget(_scroll_area, 1);

    // A control reached by Tab (or Shift+Tab from a footer) is scrolled wholly into view.
    _follow_focus = connect(qApp, &QApplication::focusChanged, this,
                            [this](QWidget*, QWidget* now) { _show_focused(now); });
}

// The whole control: ensureWidgetVisible keeps only an entry's text cursor in view.
void TitledColumn::_show_focused(QWidget* control) {
    if (!control || !_content->isAncestorOf(control)) return;
    const QPoint centre = control->mapTo(_content, control->rect().center());
    _scroll_area->ensureVisible(centre.x(), centre.y(), control->width() / 2 + FOCUS_VIEW_MARGIN,
                                control->height() / 2 + FOCUS_VIEW_MARGIN);
}

TitledColumn::~TitledColumn() {
    disconnect(_follow_focus);
}

QSize TitledColumn::sizeHint() const {
    // Tall enough to show every row without scrolling; a layout may give less.
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    const int title_height = _title_row->sizeHint().height();
    const int content_width = width() - margins.left() - margins.right();
    const int footer_height = _footer_row ? _footer_row->sizeHint().height() : 0;
    return QSize(QFrame::sizeHint().width(), margins.top() + title_height +
                                                 rows_height(*_content, content_width) +
                                                 footer_height + margins.bottom());
}

void TitledColumn::add_row(QWidget* widget, Padding padding) {
    _rows->insertLayout(_rows->count() - 1, padded(widget, padding));
}

void TitledColumn::add_footer(QWidget* widget, Padding padding) {
    widget->setSizePolicy(widget->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    _footer_row = padded(widget, padding);
    // The rows take the height they need and the footer follows them; in a column too low for
    // both, the rows give up height and scroll.
    _column->setStretchFactor(_scroll_area, 0);
    _column->addLayout(_footer_row);
    _column->addStretch(1);
}

}  // namespace dravolin::gui
