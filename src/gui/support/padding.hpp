#pragma once

#include <Qt>

class QGridLayout;
class QLayout;
class QWidget;

namespace dravolin::gui {

// Outer padding of one widget in its cell, per side, in pixels.
struct Padding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A layout holding `widget` with `padding` around it, for a cell or a row of another layout. With
// no alignment the widget stretches across the cell's width; Qt::AlignLeft keeps it at its
// natural width on the left, Qt::AlignHCenter centres it. Like the cell of a plain widget, it may
// grow past the widget's own maximum size; the widget then keeps to its alignment inside.
QLayout* padded(QWidget* widget, Padding padding, Qt::Alignment alignment = {});

// Places `widget`, padded, in a grid cell.
void add_padded(QGridLayout& grid, QWidget* widget, int row, int column, Padding padding,
                Qt::Alignment alignment = {}, int row_span = 1, int column_span = 1);

}  // namespace dravolin::gui
