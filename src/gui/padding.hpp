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
// The holder is made as a child of `parent`: a holder moved later into its place would have the
// style sheets of its whole subtree applied again.
QWidget* padded(QWidget* widget, Padding padding, Qt::Alignment alignment = {},
                QWidget* parent = nullptr);

// An empty holder adding `padding`, child of `parent`; fill it with fill_holder.
QWidget* padding_holder(Padding padding, QWidget* parent);
// Puts `widget` into a holder from padding_holder (no move when the holder is already its parent).
void fill_holder(QWidget* holder, QWidget* widget, Qt::Alignment alignment = {});

// Places `widget`, padded, in a grid cell.
void add_padded(QGridLayout& grid, QWidget* widget, int row, int column, Padding padding,
                Qt::Alignment alignment = {}, int row_span = 1, int column_span = 1);

}  // namespace dravolin::gui
