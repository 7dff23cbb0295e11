/*
 * Flows items into rows with one routine, _arrange, which either measures or moves: heightForWidth
 * runs it dry and caches the height for one width, setGeometry runs it for real. Adding or taking
 * an item goes through invalidate, which drops that cache. The list owns its items until takeAt
 * hands one to the caller.
 */
#include "gui/components/flow_layout.hpp"

#include <algorithm>

namespace dravolin::gui {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent) {
    setSpacing(spacing);
}

FlowLayout::~FlowLayout() {
    qDeleteAll(_items);
}

void FlowLayout::addItem(QLayoutItem* item) {
    _items.append(item);
    invalidate();
}

int FlowLayout::count() const {
    return static_cast<int>(_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < _items.size() ? _items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= _items.size()) return nullptr;
    QLayoutItem* item = _items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

int FlowLayout::heightForWidth(int width) const {
    if (width != _cached_width) {
        _cached_height = _arrange(QRect(0, 0, width, 0), false);
        _cached_width = width;
    }
    return _cached_height;
}

void FlowLayout::invalidate() {
    // No real width is -1, so the next heightForWidth measures again.
    _cached_width = -1;
    QLayout::invalidate();
}

// Any width will do: items that do not fit move to rows of their own, so only the height grows.
QSize FlowLayout::minimumSize() const {
    const QMargins margins = contentsMargins();
    int tallest = 0;
    for (const QLayoutItem* item : _items) {
        tallest = std::max(tallest, item->minimumSize().height());
    }
    return QSize(margins.left() + margins.right(), margins.top() + margins.bottom() + tallest);
}

QSize FlowLayout::sizeHint() const {
    const QMargins margins = contentsMargins();
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : _items) {
        const QSize hint = item->sizeHint();
        width += hint.width() + (width > 0 ? spacing() : 0);
        height = std::max(height, hint.height());
    }
    return QSize(width + margins.left() + margins.right(),
                 height + margins.top() + margins.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    _arrange(rect, true);
}

int FlowLayout::_arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    // A negative spacing would make neighbouring items overlap.
    const int gap = std::max(0, spacing());
    int x = area.x();
    int y = area.y();
    int row_height = 0;
    for (QLayoutItem* item : _items) {
        // Hidden widgets take neither room nor a gap.
        if (item->isEmpty()) continue;
        QSize size = item->sizeHint();
        size.setWidth(std::min(size.width(), std::max(0, area.width())));
        // The first item of a row never wraps, so no empty row arises. With an area 100 wide at x
        // 0, a gap of 6 and three items 45 wide, the second spans 51 to 96; the third would start
        // at 102, so it moves down by the row's height plus 6.
        if (x > area.x() && x + size.width() > area.x() + area.width()) {
            x = area.x();
            y += row_height + gap;
            row_height = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + gap;
        row_height = std::max(row_height, size.height());
    }
    const QMargins margins = contentsMargins();
    // y already includes the top margin through area, so only the bottom one is added.
    return y + row_height - rect.y() + margins.bottom();
}

}  // namespace dravolin::gui
