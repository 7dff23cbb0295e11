#pragma once

#include <QFrame>
#include <QString>

#include "gui/support/padding.hpp"

class QLabel;
class QLayout;
class QScrollArea;
class QVBoxLayout;

namespace dravolin::gui {

// A column of the main window: a fixed title label in accent_orange above a vertically
// scrolling area, on bg_panel with corner_radius_medium; the scroll bar's handle is
// accent_orange, accent_orange_hover under the pointer. The title stays while the content
// scrolls. Rows stack from the top, each stretched across the width; an optional footer follows
// them outside the scrolling area, always in view.
class TitledColumn : public QFrame {
    Q_OBJECT

  public:
    explicit TitledColumn(const QString& title, QWidget* parent = nullptr);
    // Stops following the focus before the rows go: their teardown moves it.
    ~TitledColumn() override;
    TitledColumn(const TitledColumn&) = delete;
    TitledColumn& operator=(const TitledColumn&) = delete;

    QLabel* title_label() const { return _title_label; }
    QScrollArea* scroll_area() const { return _scroll_area; }
    // The scrolled widget that holds the rows.
    QWidget* content() const { return _content; }

    QSize sizeHint() const override;

    // Appends `widget` as the next row, stretched across the width, with outer `padding`.
    void add_row(QWidget* widget, Padding padding);
    // Puts `widget` below the rows, outside the scrolling area, at its own height; once.
    void add_footer(QWidget* widget, Padding padding);

  private:
    void _show_focused(QWidget* control);

    QLabel* _title_label;
    QLayout* _title_row;
    QScrollArea* _scroll_area;
    QWidget* _content;
    QVBoxLayout* _rows;
    QVBoxLayout* _column;
    QLayout* _footer_row = nullptr;
    QMetaObject::Connection _follow_focus;
};

}  // namespace dravolin::gui
