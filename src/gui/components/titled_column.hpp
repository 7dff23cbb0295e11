#pragma once

#include <QFrame>
#include <QString>

#include "gui/padding.hpp"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace dravolin::gui {

// A column of the main window: a fixed title label in accent_orange above a vertically
// scrolling area, on bg_panel with corner_radius_medium; the scroll bar's handle is
// accent_orange, accent_orange_hover under the pointer. The title stays while the content
// scrolls. Rows stack from the top, each stretched across the width.
class TitledColumn : public QFrame {
    Q_OBJECT

  public:
    explicit TitledColumn(const QString& title, QWidget* parent = nullptr);

    QLabel* title_label() const { return _title_label; }
    QScrollArea* scroll_area() const { return _scroll_area; }
    // The scrolled widget that holds the rows.
    QWidget* content() const { return _content; }

    QSize sizeHint() const override;

    // Appends `widget` as the next row, stretched across the width, with outer `padding`.
    void add_row(QWidget* widget, Padding padding);
    // The same for the widget that `make(holder)` builds with the row's holder as its parent:
    // built in place, it is not moved afterwards (a move re-applies the style sheets of its
    // whole subtree). Returns that widget.
    template <typename Make>
    auto add_row(Padding padding, Make make) {
        QWidget* holder = new_row(padding);
        auto* widget = make(holder);
        fill_holder(holder, widget);
        return widget;
    }

  private:
    // Appends an empty row holder with outer `padding`.
    QWidget* new_row(Padding padding);

    QLabel* _title_label;
    QScrollArea* _scroll_area;
    QWidget* _content;
    QVBoxLayout* _rows;
};

}  // namespace dravolin::gui
