#pragma once

#include <Qt>

class QGridLayout;
class QWidget;

namespace dravolin::gui {

// Outer padding of one widget in its cell, per side, in pixels.
struct Padding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Wraps `widget` in a transparent holder that adds `padding` around it. With no alignment the
// widget stretches across the holder's width; Qt::AlignLeft keeps it at its natural width on
// the left, Qt::AlignHCenter centres it. Returns the holder, which owns the widget.
QWidget* padded(QWidget* widget, Padding padding, Qt::Alignment alignment = {});

// Places `widget`, padded, in a grid cell.
void add_padded(QGridLayout& grid, QWidget* widget, int row, int column, Padding padding,
                Qt::Alignment alignment = {}, int row_span = 1, int column_span = 1);

}  // namespace dravolin::gui
