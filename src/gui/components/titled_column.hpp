#pragma once

#include <QFrame>
#include <QString>

#include "gui/padding.hpp"

class QLabel;
class QLayout;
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

  private:
    QLabel* _title_label;
    QLayout* _title_row;
    QScrollArea* _scroll_area;
    QWidget* _content;
    QVBoxLayout* _rows;
};

}  // namespace dravolin::gui
