#pragma once

#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>

namespace dravolin::gui {

// Lays its widgets out left to right in their order, starting a new row whenever the next one
// does not fit, so that all of them stay visible however many there are: the height follows the
// width. An item wider than a whole row gets the row's width. Items are separated by the
// spacing, and kept the contents margins away from the edges.
class FlowLayout : public QLayout {
  public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 0);
    ~FlowLayout() override;
    FlowLayout(const FlowLayout&) = delete;
    FlowLayout& operator=(const FlowLayout&) = delete;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

  private:
    // Places the items within `rect` (moving them only when `apply`); returns the height used.
    int _arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> _items;
    // The last height asked for, by width: Qt asks several times per layout pass, and each
    // answer walks every item.
    mutable int _cached_width = -1;
    mutable int _cached_height = 0;
};

}  // namespace dravolin::gui
